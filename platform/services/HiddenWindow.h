#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace platform {

inline constexpr unsigned WM_TIMER = 0x0113;

// A window message as the hidden window's procedure sees it; Result is the answer.
struct TMessage {
    unsigned Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};
using TWndMethod = std::function<void(TMessage& message)>;

// A hidden utility window: no surface, only a procedure that gets its messages on the UI thread.
// Its window timers come from the backend (Backend::SetTimer) and arrive as WM_TIMER with the
// timer's identifier in WParam. UI thread only.
class THiddenWindow {
public:
    explicit THiddenWindow(TWndMethod method);
    // Kills its timers; a tick already running finishes safely.
    ~THiddenWindow();
    THiddenWindow(const THiddenWindow&) = delete;
    THiddenWindow& operator=(const THiddenWindow&) = delete;

    // Win32 SetTimer without a callback: starts (or restarts) timer id every intervalMs.
    // Returns false when the system refuses a timer.
    bool SetTimer(std::uintptr_t id, unsigned intervalMs);
    // Returns false when no such timer runs.
    bool KillTimer(std::uintptr_t id);
    // Sends a message to the procedure now and returns its result.
    std::intptr_t Perform(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

private:
    std::shared_ptr<TWndMethod> method_;    // shared so a tick can outlive the window's destruction
    std::map<std::uintptr_t, int> timers_;  // identifier -> backend timer
};

// Default processing of a message no procedure handles: nothing happens, the result is 0.
std::intptr_t DefWindowProc(THiddenWindow* window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace platform
