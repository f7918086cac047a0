/*
 * Blocks worker threads until no hold is left or their own work is hurried or abandoned. One mutex
 * and one condition variable serve the count and every object's flags, so each change wakes all
 * waiters to check their own condition.
 */
#include "platform/services/DeferredStart.h"

#include <condition_variable>
#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
std::condition_variable g_changed;
int g_holds = 0;  // under g_mutex
}  // namespace

void HoldDeferredWork() {
    std::lock_guard lock(g_mutex);
    ++g_holds;
}

void ReleaseDeferredWork() {
    {
        std::lock_guard lock(g_mutex);
        if (g_holds > 0) --g_holds;
    }
    g_changed.notify_all();
}

bool DeferredStart::Wait() {
    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [this] { return g_holds == 0 || now_ || abandoned_; });
    // Abandon wins even if Now was called too or the holds ended.
    return !abandoned_;
}

void DeferredStart::Now() {
    {
        std::lock_guard lock(g_mutex);
        now_ = true;
    }
    g_changed.notify_all();
}

void DeferredStart::Abandon() {
    {
        std::lock_guard lock(g_mutex);
        abandoned_ = true;
    }
    g_changed.notify_all();
}

}  // namespace platform
