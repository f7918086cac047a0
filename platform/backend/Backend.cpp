/*
 * Holds the installed backend, maps message box buttons to answers and carries calls over to the
 * UI thread. SetBackend returns the previous pointer, so a caller can put it back.
 */
#include "platform/backend/Backend.h"

#include <algorithm>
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

std::vector<BoxAnswer> ButtonAnswers(BoxButtons buttons) {
    switch (buttons) {
        // Leaves the switch for the shared return below, which keeps the list non-empty for any
        // value; DefaultAnswer relies on that.
        case BoxButtons::Ok: break;
        case BoxButtons::OkCancel: return {BoxAnswer::Ok, BoxAnswer::Cancel};
        case BoxButtons::AbortRetryIgnore: return {BoxAnswer::Abort, BoxAnswer::Retry, BoxAnswer::Ignore};
        case BoxButtons::YesNoCancel: return {BoxAnswer::Yes, BoxAnswer::No, BoxAnswer::Cancel};
        case BoxButtons::YesNo: return {BoxAnswer::Yes, BoxAnswer::No};
        case BoxButtons::RetryCancel: return {BoxAnswer::Retry, BoxAnswer::Cancel};
    }
    return {BoxAnswer::Ok};
}

BoxAnswer DefaultAnswer(const MessageBoxRequest& request) {
    const std::vector<BoxAnswer> answers = ButtonAnswers(request.buttons);
    const std::size_t i = static_cast<std::size_t>(std::max(request.defaultButton, 0));
    // For YesNo, button 5 is clamped to index 1 (No) and button -1 to index 0 (Yes).
    return answers[std::min(i, answers.size() - 1)];
}

void Backend::RunOnUiThread(const std::function<void()>& fn) {
    // Posting and waiting here would deadlock, since the UI thread could not reach its own queue.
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
        // Notifying under the lock keeps the waiter from returning and destroying cv while
        // notify_one still uses it.
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    // The predicate covers a call that finished before the wait began.
    cv.wait(lock, [&] { return done; });
    if (error) std::rethrow_exception(error);
}

}  // namespace platform
