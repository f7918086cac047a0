#include "platform/backend/headless/HeadlessBackend.h"

#include <condition_variable>

namespace platform::headless {

HeadlessBackend::HeadlessBackend() : uiThread_(std::this_thread::get_id()) {}
HeadlessBackend::~HeadlessBackend() = default;

std::unique_ptr<HostWindow> HeadlessBackend::CreateHostWindow(HostWindowClient& /*client*/) {
    return nullptr;  // windows arrive with the control layer
}

int HeadlessBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    int answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else {
        const unsigned buttons = flags & 0xF;
        const unsigned def = (flags >> 8) & 0xF;
        if (buttons == MB_YESNO)
            answer = def == 1 ? IDNO : IDYES;
        else if (buttons == MB_OKCANCEL)
            answer = def == 1 ? IDCANCEL : IDOK;
        else
            answer = IDOK;
    }
    asked_.push_back({text, caption, flags, answer});
    return answer;
}

void HeadlessBackend::ProcessMessages() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(queueMutex_);
            if (queue_.empty()) return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        fn();
    }
}

void HeadlessBackend::Run() {
    quitHandled_ = false;
    while (!quitHandled_) {
        ProcessMessages();
        if (quitPosted_) {
            quitHandled_ = true;
            break;
        }
        // Nothing else can arrive without a screen except posts from other threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HeadlessBackend::PostQuit() { quitPosted_ = true; }

void HeadlessBackend::Post(std::function<void()> fn) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(fn));
}

int HeadlessBackend::SetTimer(unsigned intervalMs, std::function<void()> onTick) {
    if (intervalMs == 0 || refuseTimers_) return 0;
    const int id = nextTimerId_++;
    timers_[id] = Timer{intervalMs, now_ + intervalMs, std::move(onTick)};
    return id;
}

void HeadlessBackend::KillTimer(int id) { timers_.erase(id); }

void HeadlessBackend::Advance(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    for (;;) {
        int next = 0;
        std::int64_t due = end + 1;
        for (auto& [id, t] : timers_)
            if (t.due < due) {
                due = t.due;
                next = id;
            }
        if (next == 0) break;
        now_ = due;
        Timer& t = timers_[next];
        t.due += t.interval;
        auto tick = t.onTick;  // the tick may kill or replace its own timer
        tick();
        ProcessMessages();
    }
    now_ = end;
}

} // namespace platform::headless
