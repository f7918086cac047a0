#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Backend.h"

namespace platform::headless {

// A backend without a screen, for tests: posted calls queue until ProcessMessages, window
// timers run on a manual clock (Advance), message boxes answer from a script and record what
// was asked.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    std::unique_ptr<HostWindow> CreateHostWindow(HostWindowClient& client) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    int ScreenBitsPerPixel() override { return depth_; }
    void ProcessMessages() override;
    void Run() override;
    void PostQuit() override;
    void Post(std::function<void()> fn) override;
    bool IsUiThread() const override { return std::this_thread::get_id() == uiThread_; }
    int SetTimer(unsigned intervalMs, std::function<void()> onTick) override;
    void KillTimer(int id) override;

    // ---- test controls ----
    void SetScreenBitsPerPixel(int depth) { depth_ = depth; }
    // Answers for the next boxes, in order; when the script is empty a box answers its default.
    void ScriptAnswers(std::vector<int> answers) { answers_.assign(answers.begin(), answers.end()); }
    struct AskedBox {
        std::string text, caption;
        unsigned flags;
        int answer;
    };
    const std::vector<AskedBox>& AskedBoxes() const { return asked_; }
    // Moves the manual clock on, firing due timers in time order (their ticks run here).
    void Advance(std::int64_t ms);
    std::int64_t NowMs() const { return now_; }
    bool QuitPosted() const { return quitPosted_; }
    // While true, SetTimer refuses every timer (returns 0), as a system out of timers does.
    void RefuseTimers(bool refuse) { refuseTimers_ = refuse; }
    int TimerCount() const { return static_cast<int>(timers_.size()); }
    // Makes the calling thread the UI thread (the one that created the backend by default).
    void AdoptCurrentThread() { uiThread_ = std::this_thread::get_id(); }

private:
    int depth_ = 32;
    std::deque<int> answers_;
    std::vector<AskedBox> asked_;
    std::mutex queueMutex_;
    std::deque<std::function<void()>> queue_;
    bool quitPosted_ = false;
    bool quitHandled_ = false;
    std::thread::id uiThread_;
    struct Timer {
        unsigned interval;
        std::int64_t due;
        std::function<void()> onTick;
    };
    std::map<int, Timer> timers_;
    int nextTimerId_ = 1;
    bool refuseTimers_ = false;
    std::int64_t now_ = 0;
};

} // namespace platform::headless
