#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"

namespace testui {

// The headless backend, counting the calls posted to the UI thread so that a test can wait for
// a worker's call to be queued.
class CountingBackend : public platform::headless::HeadlessBackend {
public:
    void Post(std::function<void()> fn) override {
        HeadlessBackend::Post(std::move(fn));
        std::lock_guard lock(m_);
        ++posted_;
        changed_.notify_all();
    }
    int Posted() {
        std::lock_guard lock(m_);
        return posted_;
    }
    // Waits (5 s at most) until more than `before` calls have been posted.
    bool WaitForPostAfter(int before) {
        std::unique_lock lock(m_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return posted_ > before; });
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    int posted_ = 0;
};

// One headless backend for the whole test program, never destroyed: workers that were released
// may still post to it after a test ends. The UI thread is the thread that runs the tests.
inline CountingBackend& Ui() {
    static CountingBackend* backend = [] {
        auto* b = new CountingBackend();
        platform::SetBackend(b);
        return b;
    }();
    return *backend;
}

// Runs the UI loop (posted calls) for ms milliseconds.
inline void PumpFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        Ui().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Ui().ProcessMessages();
}

// Runs the UI loop until done() holds or timeoutMs passes; returns done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        Ui().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

inline double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace testui
