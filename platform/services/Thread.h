#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// The time TThread::Sleep runs on. None is installed in the program, whose workers sleep on the
// system's steady clock; a test installs one it moves by hand. Every call comes from a sleeping
// worker holding its own lock, so an implementation calls wake functions with no lock of its own
// held.
class SleepClock {
public:
    virtual ~SleepClock() = default;
    // Milliseconds from any fixed start.
    virtual std::int64_t NowMs() = 0;
    // A sleep until deadline begins; wake is to be called whenever the time moves, until Leave.
    virtual int Enter(std::int64_t deadline, std::function<void()> wake) = 0;
    // Whether the sleeper's deadline has come; when it has not, the sleeper waits again.
    virtual bool Due(int sleeper) = 0;
    // The sleeper is paused and waits again.
    virtual void Waiting(int sleeper) = 0;
    virtual void Leave(int sleeper) = 0;
};

// Installs clock for the sleeps that begin from now on (nullptr: the system's); returns the
// previous one. A clock must outlive every sleep begun on it.
SleepClock* SetSleepClock(SleepClock* clock);

struct TEnumName;

// Priority levels of a worker thread (the Win32 levels -15, -2, -1, 0, 1, 2, 15). On Linux they
// map to SCHED_IDLE and nice values, best effort: raising a priority needs privileges this
// program usually lacks, and a refused change is ignored.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
// The levels' names in stored layouts ("tpIdle" ... "tpTimeCritical").
const std::vector<TEnumName>& ThreadPriorityNames();

// A worker thread with a body (Execute).
//
// Pausing is cooperative: Suspend asks the body to stop at its next pause point (PausePoint,
// and everywhere inside Sleep); the body does not stop in the middle of other work. Suspended()
// is set by Suspend and cleared only when the thread really runs again, so a caller that must
// know the thread runs repeats Resume while Suspended() stays true. A terminate request ends
// every pause at once.
//
// Suspend, Resume, Terminate and SetPriority may come from any thread.
class TThread {
public:
    TThread();
    // A thread still owned here (not released) is asked to terminate, woken and waited for.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the body on its own thread (once). A thread suspended before it starts stays
    // paused at the start of its body until resumed.
    void Start();

    // Gives up ownership without waiting: the thread frees itself when its body ends (at once
    // if it has ended already). Callers usually Terminate first so that it does end.
    static void Release(std::unique_ptr<TThread> thread);

    void Suspend();
    void Resume();
    bool Suspended() const;

    void Terminate();
    bool Terminated() const;
    // True once the body has returned or thrown.
    bool Finished() const;
    // Waits until the body has ended (it does not ask it to). A derived class whose body uses
    // its own members calls Terminate and WaitFor in its destructor, before those members go.
    void WaitFor();
    // The exception that ended the body, if one did.
    std::exception_ptr FatalException() const;

    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority priority);

protected:
    virtual void Execute() = 0;

    // Runs method on the UI thread and waits for it; an exception it throws is raised again here.
    void Synchronize(const std::function<void()>& method);
    // Waits here while a suspend is pending; returns at once when terminated.
    void PausePoint();
    // A non-alertable sleep of ms milliseconds whose deadline is fixed when it begins. A pause
    // during the sleep holds it; a resume after the deadline returns at once. Returns 0 when the
    // time has run out, 1 when a terminate request cut it short.
    int Sleep(unsigned ms);
    // True while a suspend is pending (whether or not the body has reached a pause point yet).
    bool SuspendPending() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    static void Main(std::shared_ptr<State> state, TThread* self);
};

}  // namespace platform
