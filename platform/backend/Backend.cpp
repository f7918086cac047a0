#include "platform/backend/Backend.h"

#include <cassert>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace platform {

namespace {
Backend* g_backend = nullptr;
}

Backend& CurrentBackend() {
    assert(g_backend && "no backend installed");
    return *g_backend;
}

bool HasBackend() { return g_backend != nullptr; }

Backend* SetBackend(Backend* backend) {
    Backend* previous = g_backend;
    g_backend = backend;
    return previous;
}

void Backend::RunOnUiThread(const std::function<void()>& fn) {
    if (IsUiThread()) {
        fn();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    Post([&] {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
    if (error) std::rethrow_exception(error);
}

}  // namespace platform
