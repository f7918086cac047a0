#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/Component.h"
#include "platform/services/HiddenWindow.h"
#include "platform/services/Thread.h"

namespace components {

using platform::tpHigher;
using platform::tpHighest;
using platform::tpIdle;
using platform::tpLower;
using platform::tpLowest;
using platform::tpNormal;
using platform::tpTimeCritical;
using platform::TThreadPriority;

class TTimerEx;

// The worker of a thread-mode timer: sleeps Interval, then delivers one tick. It touches its
// timer only through a gate that Stop closes, so a released worker never reaches the timer.
class TTimerThread : public platform::TThread {
public:
    explicit TTimerThread(TTimerEx* timerOwner);

    TTimerEx* const TimerOwner;  // not owned; dereferenced only while the gate is open

    // Closes the gate: once this returns, the worker never calls Tick nor reads its timer
    // again. Waits only for a tick already running on the worker (thread-safe mode).
    void Stop();
    bool Stopped() const;

protected:
    void Execute() override;

private:
    void DeliverTick();

    mutable std::mutex gate_;
    std::condition_variable tickDone_;
    std::thread::id workerId_;
    bool stopped_ = false;
    bool inTick_ = false;  // a thread-safe tick runs on the worker
};

// A non-visual timer that calls OnTimer every Interval milliseconds, from its own worker thread
// (Threaded, the default) or from a hidden window's window timer. In thread mode the tick runs
// on the UI thread while the worker waits (ThreadSafe false) or on the worker (ThreadSafe true).
//
// Setters belong to the UI thread. The fields the worker reads are atomics (Enabled, Interval,
// ThreadSafe, ThreadPriority) and OnTimer is guarded, so thread mode is free of data races.
class TTimerEx : public platform::TComponent {
public:
    explicit TTimerEx(platform::TComponent* owner);
    // Never waits for an interval: the worker is paused, stopped and released.
    ~TTimerEx() override;
    const char* ClassName() const override { return "TTimerEx"; }

    bool Enabled() const { return FEnabled.load(); }
    void SetEnabled(bool value);
    std::uint32_t Interval() const { return FInterval.load(); }
    void SetInterval(std::uint32_t value);
    bool Threaded() const { return FThreaded; }
    void SetThreaded(bool value);
    TThreadPriority ThreadPriority() const { return FThreadPriority.load(); }
    void SetThreadPriority(TThreadPriority value);
    bool ThreadSafe() const { return FThreadSafe.load(); }
    void SetThreadSafe(bool value) { FThreadSafe.store(value); }
    platform::TNotifyEvent OnTimer() const;
    // Re-applies the settings even when the same handler is assigned again.
    void SetOnTimer(platform::TNotifyEvent handler);

    // The worker (thread mode) and the hidden window (window-timer mode), for inspection.
    TTimerThread* WorkerThread() const { return FWorkerThread.get(); }
    platform::THiddenWindow* TimerWindow() const { return FTimerWindow.get(); }

    bool ReadProperty(std::string_view name, platform::TReader& reader) override;
    void WriteProperties(platform::TWriter& writer) override;

protected:
    // Calls OnTimer with this timer as sender while Enabled and OnTimer is assigned.
    virtual void Tick();
    void TimerWndProc(platform::TMessage& msg);

private:
    friend class TTimerThread;
    void ApplySettings();
    void ReleaseWorker();

    std::atomic<bool> FEnabled;
    std::atomic<std::uint32_t> FInterval;
    mutable std::mutex onTimerMutex_;
    platform::TNotifyEvent FOnTimer;
    bool FThreaded;
    std::atomic<TThreadPriority> FThreadPriority;
    std::atomic<bool> FThreadSafe{false};
    std::unique_ptr<TTimerThread> FWorkerThread;
    std::unique_ptr<platform::THiddenWindow> FTimerWindow;
};

}  // namespace components
