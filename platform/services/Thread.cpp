#include "platform/services/Thread.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Streaming.h"
#include "platform/core/System.h"

namespace platform {

struct TThread::State {
    mutable std::mutex m;
    std::condition_variable wake;     // the body waits here (pauses, sleeps)
    std::condition_variable resumed;  // Resume waits here for a parked body to run again
    std::thread thread;
    bool started = false;
    bool suspendPending = false;
    bool suspended = false;  // the Suspended() flag
    bool parked = false;     // the body is waiting at a pause point
    bool terminated = false;
    bool finished = false;
    bool released = false;
    std::exception_ptr fatal;
    TThreadPriority priority = tpNormal;
    long tid = 0;                   // the system's id once the body runs
    std::unique_ptr<TThread> self;  // set by Release: the thread owns itself
};

namespace {

std::atomic<SleepClock*> g_sleepClock{nullptr};

void ApplyPriority(long tid, TThreadPriority priority) {
    if (tid == 0) return;
    // The idle scheduling class for the idle level; nice values for the rest (Win32 levels, scaled).
    static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -20};
    sys::SetThreadScheduling(tid, priority == tpIdle, kNice[priority]);
}

}  // namespace

SleepClock* SetSleepClock(SleepClock* clock) { return g_sleepClock.exchange(clock); }

const std::vector<TEnumName>& ThreadPriorityNames() {
    static const std::vector<TEnumName> names = {{tpIdle, "tpIdle"},
                                                 {tpLowest, "tpLowest"},
                                                 {tpLower, "tpLower"},
                                                 {tpNormal, "tpNormal"},
                                                 {tpHigher, "tpHigher"},
                                                 {tpHighest, "tpHighest"},
                                                 {tpTimeCritical, "tpTimeCritical"}};
    return names;
}

TThread::TThread() : state_(std::make_shared<State>()) {}

TThread::~TThread() {
    std::unique_lock lock(state_->m);
    if (state_->released) return;  // freeing itself on its own thread; already detached
    state_->terminated = true;
    state_->suspendPending = false;
    state_->wake.notify_all();
    lock.unlock();
    if (state_->thread.joinable()) {
        if (state_->thread.get_id() == std::this_thread::get_id())
            state_->thread.detach();
        else
            state_->thread.join();
    }
}

void TThread::Start() {
    std::lock_guard lock(state_->m);
    if (state_->started) return;
    state_->started = true;
    state_->thread = std::thread(&TThread::Main, state_, this);
}

void TThread::Main(std::shared_ptr<State> state, TThread* self) {
    {
        std::unique_lock lock(state->m);
        state->tid = sys::CurrentThreadId();
        ApplyPriority(state->tid, state->priority);
    }
    self->PausePoint();
    std::exception_ptr fatal;
    if (!self->Terminated()) {
        try {
            self->Execute();
        } catch (...) {
            fatal = std::current_exception();
        }
    }
    std::unique_ptr<TThread> owned;
    {
        std::lock_guard lock(state->m);
        state->fatal = fatal;
        state->finished = true;
        state->parked = false;
        state->suspended = false;
        state->resumed.notify_all();
        owned = std::move(state->self);
    }
    owned.reset();  // a released thread frees itself here
}

void TThread::Release(std::unique_ptr<TThread> thread) {
    if (!thread) return;
    State& s = *thread->state_;
    std::unique_lock lock(s.m);
    if (s.finished || !s.started) {
        lock.unlock();
        thread.reset();  // nothing runs, or it has ended: the join is immediate
        return;
    }
    s.released = true;
    s.thread.detach();
    s.self = std::move(thread);
}

void TThread::Suspend() {
    std::lock_guard lock(state_->m);
    if (state_->finished) return;
    state_->suspendPending = true;
    state_->suspended = true;
}

void TThread::Resume() {
    std::unique_lock lock(state_->m);
    if (!state_->suspended && !state_->suspendPending) return;
    state_->suspendPending = false;
    if (!state_->parked || !state_->started) {
        // Not held at a pause point: it runs on (or will, once started).
        state_->suspended = state_->parked;
        return;
    }
    state_->wake.notify_all();
    // The flag clears when the body really runs again; that takes a wake-up, never a sleep.
    if (state_->thread.get_id() != std::this_thread::get_id())
        state_->resumed.wait(lock, [&] { return !state_->parked || state_->suspendPending; });
}

bool TThread::Suspended() const {
    std::lock_guard lock(state_->m);
    return state_->suspended;
}

bool TThread::SuspendPending() const {
    std::lock_guard lock(state_->m);
    return state_->suspendPending;
}

void TThread::Terminate() {
    std::lock_guard lock(state_->m);
    state_->terminated = true;
    state_->wake.notify_all();
}

bool TThread::Terminated() const {
    std::lock_guard lock(state_->m);
    return state_->terminated;
}

bool TThread::Finished() const {
    std::lock_guard lock(state_->m);
    return state_->finished;
}

void TThread::WaitFor() {
    std::unique_lock lock(state_->m);
    if (!state_->started || state_->thread.get_id() == std::this_thread::get_id()) return;
    state_->resumed.wait(lock, [&] { return state_->finished; });
}

std::exception_ptr TThread::FatalException() const {
    std::lock_guard lock(state_->m);
    return state_->fatal;
}

TThreadPriority TThread::Priority() const {
    std::lock_guard lock(state_->m);
    return state_->priority;
}

void TThread::SetPriority(TThreadPriority priority) {
    std::lock_guard lock(state_->m);
    if (priority < tpIdle || priority > tpTimeCritical) return;
    state_->priority = priority;
    ApplyPriority(state_->finished ? 0 : state_->tid, priority);
}

void TThread::Synchronize(const std::function<void()>& method) { CurrentBackend().RunOnUiThread(method); }

void TThread::PausePoint() {
    State& s = *state_;
    std::unique_lock lock(s.m);
    if (!s.suspendPending || s.terminated) return;
    s.parked = true;
    s.wake.wait(lock, [&] { return !s.suspendPending || s.terminated; });
    s.parked = false;
    s.suspended = false;
    s.resumed.notify_all();
}

int TThread::Sleep(unsigned ms) {
    State& s = *state_;
    // The program sleeps on the steady clock; a test may have installed a clock of its own, which
    // wakes the sleeper whenever its time moves. Pauses and terminate requests are the same.
    SleepClock* const clock = g_sleepClock.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock lock(s.m);
    const int sleeper = !clock ? 0 : clock->Enter(clock->NowMs() + ms, [weak = std::weak_ptr<State>(state_)] {
        if (const std::shared_ptr<State> state = weak.lock()) {
            std::lock_guard l(state->m);
            state->wake.notify_all();
        }
    });
    ScopeExit leave([&] {
        if (clock) clock->Leave(sleeper);
    });
    for (;;) {
        if (s.terminated) return 1;
        if (s.suspendPending) {
            s.parked = true;
            while (s.suspendPending && !s.terminated) {
                if (clock) clock->Waiting(sleeper);
                s.wake.wait(lock);
            }
            s.parked = false;
            s.suspended = false;
            s.resumed.notify_all();
            continue;
        }
        if (clock ? clock->Due(sleeper) : std::chrono::steady_clock::now() >= deadline) return 0;
        if (clock)
            s.wake.wait(lock);
        else
            s.wake.wait_until(lock, deadline, [&] { return s.suspendPending || s.terminated; });
    }
}

}  // namespace platform
