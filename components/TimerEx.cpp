/*
 * Produces ticks from one source at a time, a worker thread or a hidden window's timer, and both
 * end in Tick, which calls the handler. A setter that affects the source goes through
 * ApplySettings, which halts what is running, builds what the mode needs and starts it again if
 * there is something to call. The worker alternates between sleeping and DeliverTick, sharing
 * gate_ and stopped_ with the UI thread. It must be stopped before the timer goes, because it
 * holds a plain pointer to it.
 */
#include "components/TimerEx.h"

#include <thread>

#include "platform/core/AppHooks.h"
#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Streaming.h"

namespace components {

using namespace platform;

namespace {

// Each timer has a hidden window of its own, so one fixed id is enough; SetTimer and KillTimer
// must use the same one.
constexpr std::uintptr_t kTimerId = 1;

struct Registrar {
    Registrar() { RegisterClass<TTimerEx>("TTimerEx"); }
} registrar;

}  // namespace

// ---------------------------------------------------------------- worker

TTimerThread::TTimerThread(TTimerEx* timerOwner) : TimerOwner(timerOwner) {}

// If Execute has not begun, workerId_ matches no running thread and inTick_ is false, so the wait
// ends at once.
void TTimerThread::Stop() {
    std::unique_lock lock(gate_);
    stopped_ = true;
    // A tick on the worker must be out of the timer before the timer may go; when the tick
    // itself stops us (a handler freeing its timer) there is nothing to wait for.
    if (std::this_thread::get_id() != workerId_) tickDone_.wait(lock, [&] { return !inTick_; });
}

bool TTimerThread::Stopped() const {
    std::lock_guard lock(gate_);
    return stopped_;
}

void TTimerThread::Execute() {
    TThreadPriority priority;
    {
        // Stop takes the same lock, so the timer cannot be released between the stopped_ test and
        // the read of its priority.
        std::lock_guard lock(gate_);
        workerId_ = std::this_thread::get_id();
        if (stopped_) return;
        priority = TimerOwner->FThreadPriority.load();
    }
    SetPriority(priority);
    do {
        unsigned interval;
        {
            std::lock_guard lock(gate_);
            if (stopped_) return;
            // Read anew on each round, so a changed Interval applies from the next sleep at the
            // latest.
            interval = TimerOwner->FInterval.load();
        }
        // A nonzero result skips the tick and goes back to the loop's checks.
        if (Sleep(interval) == 0) DeliverTick();
    } while (!Terminated());
}

void TTimerThread::DeliverTick() {
    for (;;) {
        bool threadSafe;
        {
            std::unique_lock lock(gate_);
            if (stopped_) return;
            threadSafe = TimerOwner->FThreadSafe.load();
            if (threadSafe && !SuspendPending()) {
                // Set under the same lock that tested stopped_, so Stop either prevents this tick
                // or sees it and waits. The lock is then dropped, because a handler that frees its
                // timer calls Stop on this thread and would deadlock on gate_.
                inTick_ = true;
                lock.unlock();
                // Runs even if Tick throws; otherwise a waiting Stop would never wake.
                ScopeExit done([this] {
                    std::lock_guard l(gate_);
                    inTick_ = false;
                    tickDone_.notify_all();
                });
                TimerOwner->Tick();
                return;
            }
        }
        bool deferred = threadSafe;
        if (!threadSafe) {
            // The tick runs on the UI thread while this thread waits. The UI thread checks the
            // gate itself: a timer stopped meanwhile is never touched.
            Synchronize([this, &deferred] {
                {
                    // The gate is released before Tick so that the handler may free the timer.
                    // inTick_ stays false in this mode, so Stop on the UI thread does not wait for
                    // a tick that needs that very thread.
                    std::lock_guard lock(gate_);
                    if (stopped_) return;
                }
                if (SuspendPending()) {
                    deferred = true;
                    return;
                }
                TimerOwner->Tick();
            });
        }
        // False after a delivered tick and also after a stopped timer, which the loop in Execute
        // then notices. When true, the next pass reads ThreadSafe again, so a change made during
        // the pause counts.
        if (!deferred) return;
        // Paused before the tick could run: it follows at once on resume.
        PausePoint();
        if (Terminated()) return;
    }
}

// ---------------------------------------------------------------- timer

TTimerEx::TTimerEx(TComponent* owner)
    : TComponent(owner), FEnabled(true), FInterval(1000), FThreaded(true), FThreadPriority(tpNormal) {
    // Started in the body, once the fields the worker reads are initialised. A tick before OnTimer
    // is assigned finds no handler and does nothing.
    FWorkerThread = std::make_unique<TTimerThread>(this);
    FWorkerThread->Start();
}

TTimerEx::~TTimerEx() {
    // With Enabled false, ApplySettings halts the source and returns before restarting it, so it
    // cannot reach the throw for a failed SetTimer.
    FEnabled.store(false);
    ApplySettings();
    if (FWorkerThread) ReleaseWorker();
    FTimerWindow.reset();
}

void TTimerEx::ReleaseWorker() {
    // Stop comes first: it closes the gate and lets a running tick finish, so the worker may
    // outlive the timer after Release takes it over.
    FWorkerThread->Stop();
    FWorkerThread->Terminate();
    TThread::Release(std::move(FWorkerThread));
}

void TTimerEx::SetEnabled(bool value) {
    // An unchanged value returns early, so it does not restart the countdown of a window timer.
    if (FEnabled.load() == value) return;
    FEnabled.store(value);
    ApplySettings();
}

void TTimerEx::SetInterval(std::uint32_t value) {
    if (FInterval.load() == value) return;
    FInterval.store(value);
    ApplySettings();
}

void TTimerEx::SetThreaded(bool value) {
    if (FThreaded == value) return;
    FThreaded = value;
    ApplySettings();
}

void TTimerEx::SetThreadPriority(TThreadPriority value) {
    if (FThreadPriority.load() == value) return;
    FThreadPriority.store(value);
    // In window mode the value is only stored; a later worker picks it up in Execute.
    if (FThreaded) ApplySettings();
}

TNotifyEvent TTimerEx::OnTimer() const {
    std::lock_guard lock(onTimerMutex_);
    return FOnTimer;
}

void TTimerEx::SetOnTimer(TNotifyEvent handler) {
    {
        // The scope ends before ApplySettings, which locks this non-recursive mutex itself.
        std::lock_guard lock(onTimerMutex_);
        FOnTimer = std::move(handler);
    }
    ApplySettings();
}

void TTimerEx::Tick() {
    // Catches a tick already under way when the timer was disabled.
    if (!FEnabled.load()) return;
    // Calling a copy outside the lock lets the handler replace OnTimer, or free the timer, while
    // it runs.
    TNotifyEvent handler = OnTimer();
    if (handler) handler(this);
}

void TTimerEx::TimerWndProc(TMessage& msg) {
    if (msg.Msg == WM_TIMER) {
        RunHandled(this, [this] { Tick(); });
        msg.Result = 0;
    } else {
        msg.Result = DefWindowProc(FTimerWindow.get(), msg.Msg, msg.WParam, msg.LParam);
    }
}

void TTimerEx::ApplySettings() {
    // Both sources are halted before anything is rebuilt, so settings are not switched under a
    // live one. Below, the mode's own source is created if absent and the other is dropped.
    if (FWorkerThread && !FWorkerThread->Suspended()) FWorkerThread->Suspend();
    if (FTimerWindow) FTimerWindow->KillTimer(kTimerId);
    if (FThreaded) {
        FTimerWindow.reset();
        if (!FWorkerThread) {
            FWorkerThread = std::make_unique<TTimerThread>(this);
            FWorkerThread->Start();
        }
    } else {
        if (FWorkerThread) ReleaseWorker();
        if (!FTimerWindow) FTimerWindow = std::make_unique<THiddenWindow>([this](TMessage& m) { TimerWndProc(m); });
    }
    bool assigned;
    {
        std::lock_guard lock(onTimerMutex_);
        assigned = static_cast<bool>(FOnTimer);
    }
    // Interval 0 means no ticks, not ticks without pause: nothing is resumed or set here.
    if (FInterval.load() == 0 || !FEnabled.load() || !assigned) return;
    if (FThreaded) {
        // Resume repeats until Suspended turns false, rather than relying on one call to undo the
        // pause.
        FWorkerThread->SetPriority(FThreadPriority.load());
        while (FWorkerThread->Suspended()) FWorkerThread->Resume();
    } else if (!FTimerWindow->SetTimer(kTimerId, FInterval.load())) {
        // The setter has already stored its new value when this is thrown.
        throw EOutOfResources(consts::SNoTimers);
    }
}

bool TTimerEx::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "Enabled") {
        SetEnabled(reader.ReadBoolean());
    } else if (name == "Interval") {
        const std::int64_t v = reader.ReadInteger();
        // Checked before the cast, which would wrap 4294967296 to 0 and -1 to 4294967295.
        if (v < 0 || v > 0xFFFFFFFFll) reader.Fail("Interval out of range");
        SetInterval(static_cast<std::uint32_t>(v));
    } else if (name == "Threaded") {
        SetThreaded(reader.ReadBoolean());
    } else if (name == "ThreadPriority") {
        SetThreadPriority(static_cast<TThreadPriority>(reader.ReadEnum(ThreadPriorityNames())));
    } else if (name == "ThreadSafe") {
        SetThreadSafe(reader.ReadBoolean());
    } else if (name == "OnTimer") {
        TNotifyEvent handler;
        reader.ReadEvent(handler);
        SetOnTimer(std::move(handler));
    } else {
        return TComponent::ReadProperty(name, reader);
    }
    return true;
}

void TTimerEx::WriteProperties(TWriter& writer) {
    TComponent::WriteProperties(writer);
    // Values left out here are restored by the constructor's defaults (true, 1000, true,
    // tpNormal), so the two places must change together.
    if (!Enabled()) writer.WriteBoolean("Enabled", false);
    if (Interval() != 1000) writer.WriteInteger("Interval", Interval());
    if (!FThreaded) writer.WriteBoolean("Threaded", false);
    if (ThreadPriority() != tpNormal) writer.WriteEnum("ThreadPriority", ThreadPriority(), ThreadPriorityNames());
    // No declared default: always stored.
    writer.WriteBoolean("ThreadSafe", ThreadSafe());
    // FOnTimer is read directly under the lock; calling OnTimer() here would lock the same mutex
    // twice.
    std::lock_guard lock(onTimerMutex_);
    writer.WriteEvent("OnTimer", FOnTimer);
}

}  // namespace components
