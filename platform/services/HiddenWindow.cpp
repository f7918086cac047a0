/*
 * Gives a window procedure its messages, either at once through Perform or from backend timers,
 * with timers_ tying each identifier to the backend's own number.
 */
#include "platform/services/HiddenWindow.h"

#include "platform/backend/Backend.h"

namespace platform {

THiddenWindow::THiddenWindow(TWndMethod method) : method_(std::make_shared<TWndMethod>(std::move(method))) {}

THiddenWindow::~THiddenWindow() {
    for (auto& [id, timer] : timers_) CurrentBackend().KillTimer(timer);
}

bool THiddenWindow::SetTimer(std::uintptr_t id, unsigned intervalMs) {
    // The old timer goes first, so an interval of 0 or a refused timer leaves this id stopped.
    KillTimer(id);
    if (intervalMs == 0) return false;
    // USER_TIMER_MAXIMUM: longer intervals are clamped, as the system does.
    if (intervalMs > 0x7FFFFFFFu) intervalMs = 0x7FFFFFFFu;
    // The callback holds no owning reference, so a tick arriving after the window is gone does
    // nothing.
    std::weak_ptr<TWndMethod> method = method_;
    const int timer = CurrentBackend().SetTimer(intervalMs, [method, id] {
        if (auto m = method.lock()) {
            TMessage msg{WM_TIMER, id, 0, 0};
            (*m)(msg);
        }
    });
    if (timer == 0) return false;
    timers_[id] = timer;
    return true;
}

bool THiddenWindow::KillTimer(std::uintptr_t id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    CurrentBackend().KillTimer(it->second);
    timers_.erase(it);
    return true;
}

std::intptr_t THiddenWindow::Perform(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    // This copy keeps the procedure alive if the message makes it destroy its own window.
    std::shared_ptr<TWndMethod> m = method_;
    TMessage message{msg, wParam, lParam, 0};
    (*m)(message);
    return message.Result;
}

std::intptr_t DefWindowProc(THiddenWindow* /*window*/, unsigned /*msg*/, std::uintptr_t /*wParam*/,
                            std::intptr_t /*lParam*/) {
    return 0;
}

}  // namespace platform
