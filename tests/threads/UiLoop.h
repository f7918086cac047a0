#pragma once
#include <chrono>
#include <functional>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"

namespace testui {

// One headless backend for the whole test program, never destroyed: workers that were released
// may still post to it after a test ends. The UI thread is the thread that runs the tests.
inline platform::headless::HeadlessBackend& Ui() {
    static platform::headless::HeadlessBackend* backend = [] {
        auto* b = new platform::headless::HeadlessBackend();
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
