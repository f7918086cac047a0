/*
 * Both ways in which TTimerEx ticks are driven here: by WM_TIMER messages to a window, and by a
 * worker thread that sleeps one interval at a time. Window timers move with Ui().Advance; worker
 * sleeps move with the installed ManualClock, or in real time where a test installs none. With
 * ThreadSafe off, the worker queues its tick for the UI thread and waits, so the test has to pump;
 * with it on, the handler runs on the worker and the Recorder's lock and condition report it.
 * Tests that need a short first sleep set the interval, call FreshWorker, then assign the handler.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "components/TimerEx.h"
#include "platform/core/AppHooks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streaming.h"
#include "support/ManualClock.h"
#include "threads/UiLoop.h"

using namespace components;
using namespace platform;
using namespace testui;
using testsupport::InstalledManualClock;
using testsupport::ManualClock;
using Clock = std::chrono::steady_clock;

namespace {

// Records every OnTimer call: how many, on which thread, with which sender, and when.
struct Recorder {
    // Atomic so that tests can poll it without the lock; the vectors below may be touched only
    // while m is held.
    std::atomic<int> count{0};
    std::mutex m;
    std::vector<std::thread::id> threads;
    std::vector<TObject*> senders;
    std::vector<Clock::time_point> times;
    std::function<void(TTimerEx&)> action;  // runs inside the handler (set before ticking)
    std::condition_variable counted;

    TNotifyEvent Handler() {
        return TNotifyEvent([this](TObject* sender) {
            {
                std::lock_guard lock(m);
                threads.push_back(std::this_thread::get_id());
                senders.push_back(sender);
                times.push_back(Clock::now());
                // Raised under m, so a waiter cannot check the count, miss this notification and
                // then go to sleep.
                ++count;
                counted.notify_all();
            }
            // Called with m released, so the action may reconfigure the timer or block without
            // holding up a reader. The count is already raised by then, so a test on another
            // thread can see the tick before its action has finished.
            if (action) action(*static_cast<TTimerEx*>(sender));
        });
    }
    // Waits (5 s at most) for the count to reach n, without running the UI loop.
    bool WaitForCount(int n) {
        std::unique_lock lock(m);
        // Gives false after the timeout. Because nothing is pumped meanwhile, this suits ticks
        // that run on the worker; one queued for the UI thread would never arrive.
        return counted.wait_for(lock, std::chrono::seconds(5), [&] { return count.load() >= n; });
    }
};

// One interval of the worker's sleep on the manual clock: once the worker sleeps, the time
// moves on by ms and the worker has seen it (a due tick is then under way).
::testing::AssertionResult Step(ManualClock& clock, std::int64_t ms) {
    // Moving the clock before the worker sleeps would be lost on it: its deadline would then be
    // counted from the later time, and the expected tick would not come.
    if (!clock.WaitForSleepers()) return ::testing::AssertionFailure() << "the worker never went to sleep";
    if (!clock.Advance(ms)) return ::testing::AssertionFailure() << "the worker did not see the time move";
    return ::testing::AssertionSuccess();
}

// A new timer's worker begins with a 1000 ms sleep; a fresh worker made after the interval is
// set starts with the short one. On a manual clock the released worker has left its sleep
// before the fresh one starts, so that the only sleeper is the fresh one.
void FreshWorker(TTimerEx& timer, ManualClock* clock = nullptr) {
    // Leaving thread mode drops the old worker together with its 1000 ms sleep, so the interval
    // must be set before this call for the new worker to pick it up.
    timer.SetThreaded(false);
    if (clock) {
        // A failed ASSERT returns from this function only, not from the calling test, and leaves
        // the timer in window mode.
        ASSERT_TRUE(clock->WaitForSleepers(0, 0));
    }
    timer.SetThreaded(true);
}

class TimerExTest : public ::testing::Test {
protected:
    void SetUp() override { Ui(); }
    void TearDown() override {
        // The UI loop is shared by the tests, so what one test changed is put back here. The
        // test's own timers and recorders are already destroyed, and the last call empties the
        // queue of anything they left behind.
        Ui().RefuseTimers(false);
        SetApplicationExceptionHandler(nullptr);
        Ui().ProcessMessages();
    }
};

}  // namespace

// ---------------------------------------------------------------- window-timer mode

TEST_F(TimerExTest, WindowModeTicksOnTheManualClockWithTheTimerAsSender) {
    // Declared before the timer, here and in the tests below, so that it is destroyed after it:
    // the handler holds a pointer to the recorder.
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetThreaded(false);
    EXPECT_EQ(timer.WorkerThread(), nullptr) << "the worker goes in window-timer mode";
    ASSERT_NE(timer.TimerWindow(), nullptr);
    timer.SetInterval(100);
    timer.SetOnTimer(r.Handler());
    Ui().Advance(99);
    EXPECT_EQ(r.count.load(), 0);
    // 99 + 251 = 350 ms, which covers the ticks at 100, 200 and 300; one large step delivers all
    // three.
    Ui().Advance(251);
    EXPECT_EQ(r.count.load(), 3);
    EXPECT_EQ(r.senders.at(0), &timer);
    EXPECT_EQ(r.threads.at(0), std::this_thread::get_id());
}

TEST_F(TimerExTest, WindowModeIntervalZeroAndDisablingStopTicking) {
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetThreaded(false);
    timer.SetInterval(50);
    timer.SetOnTimer(r.Handler());
    // The handler stays assigned and the timer enabled, so the interval alone is what stops the
    // ticks.
    timer.SetInterval(0);
    Ui().Advance(500);
    EXPECT_EQ(r.count.load(), 0);
    timer.SetInterval(50);
    Ui().Advance(100);
    EXPECT_EQ(r.count.load(), 2);
    timer.SetEnabled(false);
    Ui().Advance(500);
    EXPECT_EQ(r.count.load(), 2);
    // A WM_TIMER already on its way finds the timer disabled.
    timer.TimerWindow()->Perform(WM_TIMER, 1, 0);
    // The message is sent straight to the window, past the stopped timer, so the handler call must
    // be held back by the timer's own check.
    EXPECT_EQ(r.count.load(), 2);
    EXPECT_EQ(timer.TimerWindow()->Perform(0x0010 /* WM_CLOSE */, 0, 0), 0) << "other messages: default";
}

TEST_F(TimerExTest, ReassigningTheSameHandlerRestartsTheWindowTimer) {
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetThreaded(false);
    timer.SetInterval(100);
    const TNotifyEvent handler = r.Handler();
    timer.SetOnTimer(handler);
    Ui().Advance(60);
    // Without a restart the tick would come at 100 ms, within the next 60. With one, the period
    // runs from 60 to 160, which the last 40 ms complete.
    timer.SetOnTimer(handler);
    Ui().Advance(60);
    EXPECT_EQ(r.count.load(), 0) << "the period starts again at the assignment";
    Ui().Advance(40);
    EXPECT_EQ(r.count.load(), 1);
}

TEST_F(TimerExTest, ThreadPriorityInWindowModeIsOnlyStored) {
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetThreaded(false);
    timer.SetInterval(100);
    timer.SetOnTimer(r.Handler());
    Ui().Advance(60);
    timer.SetThreadPriority(tpLowest);
    EXPECT_EQ(timer.ThreadPriority(), tpLowest);
    // 60 + 40 = 100 completes the first period; a restart at 60 would have left it at 40 with no
    // tick.
    Ui().Advance(40);
    EXPECT_EQ(r.count.load(), 1) << "the window timer was not restarted";
}

TEST_F(TimerExTest, RefusedWindowTimerRaisesNoMoreTimersAvailableAndKeepsTheValues) {
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetInterval(100);
    timer.SetOnTimer(r.Handler());
    Ui().RefuseTimers(true);
    try {
        // The error comes after the switch has been made: the worker is gone, the window exists
        // and Threaded is already false, as the checks below confirm.
        timer.SetThreaded(false);
        FAIL() << "no error";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "No More Timers Available");
    }
    EXPECT_FALSE(timer.Threaded());
    EXPECT_NE(timer.TimerWindow(), nullptr);
    EXPECT_EQ(timer.WorkerThread(), nullptr);
    // The new interval is stored before the window timer is asked for, so it survives the error.
    EXPECT_THROW(timer.SetInterval(70), EOutOfResources);
    EXPECT_EQ(timer.Interval(), 70u);
    Ui().RefuseTimers(false);
    // Lifting the refusal starts nothing by itself. The next property change asks for the timer
    // again, and 100 ms at an interval of 50 then gives two ticks.
    Ui().Advance(1000);
    EXPECT_EQ(r.count.load(), 0);
    timer.SetInterval(50);
    Ui().Advance(100);
    EXPECT_EQ(r.count.load(), 2);
}

TEST_F(TimerExTest, WindowModeHandsHandlerErrorsToTheApplicationAndKeepsTicking) {
    std::vector<TObject*> senders;
    std::vector<std::string> messages;
    SetApplicationExceptionHandler([&](TObject* sender, std::exception_ptr e) {
        senders.push_back(sender);
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            messages.push_back(x.what());
        }
    });
    int calls = 0;
    TTimerEx timer(nullptr);
    timer.SetThreaded(false);
    timer.SetInterval(10);
    timer.SetOnTimer(TNotifyEvent([&](TObject*) {
        ++calls;
        throw EInvalidOperation("tick failed");
    }));
    // Three periods of 10 ms, each ending in a throw. The error goes to the application's handler
    // instead of leaving Advance, so the next tick still comes.
    Ui().Advance(30);
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(senders.size(), 3u);
    EXPECT_EQ(senders[0], &timer);
    EXPECT_EQ(messages[0], "tick failed");
}

TEST_F(TimerExTest, HandlerMaySwitchTheModeFromInsideAWindowTick) {
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetThreaded(false);
    timer.SetInterval(10);
    r.action = [](TTimerEx& t) {
        if (!t.Threaded()) t.SetThreaded(true);  // destroys the window whose tick runs now
    };
    timer.SetOnTimer(r.Handler());
    Ui().Advance(10);
    EXPECT_EQ(r.count.load(), 1);
    EXPECT_TRUE(timer.Threaded());
    EXPECT_EQ(timer.TimerWindow(), nullptr);
    ASSERT_NE(timer.WorkerThread(), nullptr);
    // With ThreadSafe off, the new worker's ticks run on this thread while it pumps, and it does
    // not pump here, so clearing the action cannot collide with a tick.
    r.action = nullptr;
}

TEST_F(TimerExTest, DestroyingAWindowModeTimerKillsItsTimer) {
    // Counted relative to what is there, since the loop is shared and may hold other timers.
    const int before = Ui().TimerCount();
    Recorder r;
    {
        TTimerEx timer(nullptr);
        timer.SetThreaded(false);
        timer.SetOnTimer(r.Handler());
        EXPECT_EQ(Ui().TimerCount(), before + 1);
    }
    EXPECT_EQ(Ui().TimerCount(), before);
    // Five times the default interval of 1000 ms, enough for a timer left behind to show itself.
    Ui().Advance(5000);
    EXPECT_EQ(r.count.load(), 0);
}

// ---------------------------------------------------------------- thread mode

TEST_F(TimerExTest, NewTimerHasARunningWorkerAndTheDefaults) {
    TTimerEx timer(nullptr);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_TRUE(timer.Threaded());
    EXPECT_EQ(timer.ThreadPriority(), tpNormal);
    EXPECT_FALSE(timer.ThreadSafe());
    ASSERT_NE(timer.WorkerThread(), nullptr);
    // The worker runs from construction, even though no handler has been assigned.
    EXPECT_FALSE(timer.WorkerThread()->Suspended());
    EXPECT_EQ(timer.TimerWindow(), nullptr);
}

TEST_F(TimerExTest, ThreadModeTicksOnTheUiThreadOrOnTheWorker) {
    InstalledManualClock clock;
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetInterval(10);
    FreshWorker(timer, &*clock);
    timer.SetOnTimer(r.Handler());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Step(*clock, 10));
        // The worker waits until its tick has run here before it sleeps again, so each Step must
        // be followed by a pump, or the next Step would find no sleeper.
        ASSERT_TRUE(PumpUntil([&] { return r.count.load() >= i; }));
    }
    {
        std::lock_guard lock(r.m);
        for (auto id : r.threads) EXPECT_EQ(id, std::this_thread::get_id());
        EXPECT_EQ(r.senders[0], &timer);
    }
    // The switch applies from the next tick, with no reconfiguration.
    timer.SetThreadSafe(true);
    // Every earlier tick has been pumped by now, so the counts from here on belong to ticks run on
    // the worker.
    const int before = r.count.load();
    for (int i = 1; i <= 3; ++i) {  // no pumping: ticks need none now
        ASSERT_TRUE(Step(*clock, 10));
        ASSERT_TRUE(r.WaitForCount(before + i));
    }
    // Stops the ticks before the lock is taken. The lock is also declared last, so it is released
    // before the timer is destroyed.
    timer.SetEnabled(false);
    std::lock_guard lock(r.m);
    EXPECT_NE(r.threads.back(), std::this_thread::get_id());
}

TEST_F(TimerExTest, IntervalZeroPausesTheWorkerAndAPositiveIntervalRestartsIt) {
    InstalledManualClock clock;
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetThreadSafe(true);
    timer.SetInterval(5);
    FreshWorker(timer, &*clock);
    timer.SetOnTimer(r.Handler());
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(Step(*clock, 5));
        ASSERT_TRUE(r.WaitForCount(i));
    }
    // Makes sure that the pause lands inside a sleep, not between the last tick and the sleep
    // after it.
    ASSERT_TRUE(clock->WaitForSleepers());
    timer.SetInterval(0);
    EXPECT_TRUE(timer.WorkerThread()->Suspended());
    const int held = r.count.load();
    // Twenty intervals of 5 ms pass, and the worker stays in the same sleep throughout.
    ASSERT_TRUE(clock->Advance(100));
    ASSERT_TRUE(clock->WaitForSleepers()) << "held inside its sleep";
    EXPECT_EQ(r.count.load(), held);
    timer.SetInterval(5);
    EXPECT_FALSE(timer.WorkerThread()->Suspended());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Step(*clock, 5));
        // The wait asks for at least this many, because the sleep that fell due during the pause
        // may add a tick of its own on resume.
        ASSERT_TRUE(r.WaitForCount(held + i));
    }
}

TEST_F(TimerExTest, NoTickAfterEnabledFalseEvenOneAlreadyOnItsWay) {
    InstalledManualClock clock;
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetInterval(5);
    FreshWorker(timer, &*clock);
    timer.SetOnTimer(r.Handler());
    // Not pumping: the worker's tick waits in the UI queue.
    const int posted = Ui().Posted();
    ASSERT_TRUE(Step(*clock, 5));
    ASSERT_TRUE(Ui().WaitForPostAfter(posted));
    EXPECT_EQ(r.count.load(), 0);
    timer.SetEnabled(false);
    // The queued call is taken off the queue here but finds the timer disabled and leaves the
    // handler alone.
    Ui().ProcessMessages();
    ASSERT_TRUE(clock->Advance(100));
    Ui().ProcessMessages();
    EXPECT_EQ(r.count.load(), 0);
    EXPECT_TRUE(timer.WorkerThread()->Suspended());
}

TEST_F(TimerExTest, ATickPausedBeforeItRanFollowsOnResume) {
    InstalledManualClock clock;
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetInterval(5);
    FreshWorker(timer, &*clock);
    timer.SetOnTimer(r.Handler());
    const int posted = Ui().Posted();
    ASSERT_TRUE(Step(*clock, 5));
    ASSERT_TRUE(Ui().WaitForPostAfter(posted));  // a tick is waiting in the queue
    timer.SetInterval(6);                        // pauses and resumes: the waiting tick survives
    // The clock is not moved after the change, so no new sleep can end and the count can come only
    // from the waiting tick.
    EXPECT_TRUE(PumpUntil([&] { return r.count.load() >= 1; })) << "with the clock where it stood";
}

TEST_F(TimerExTest, ATickQueuedWhenThePauseCameRunsOnlyAfterResume) {
    InstalledManualClock clock;
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetInterval(5);
    FreshWorker(timer, &*clock);
    timer.SetOnTimer(r.Handler());
    const int posted = Ui().Posted();
    ASSERT_TRUE(Step(*clock, 5));
    ASSERT_TRUE(Ui().WaitForPostAfter(posted));  // a tick is waiting in the queue
    timer.SetInterval(0);                        // paused with the tick on its way
    // Takes the queued call off the queue while the timer is paused: the handler is not run, yet
    // the tick is kept for later.
    Ui().ProcessMessages();
    ASSERT_TRUE(clock->Advance(50));
    Ui().ProcessMessages();
    EXPECT_EQ(r.count.load(), 0) << "no tick while paused";
    // So long an interval, on a clock that stands still, rules out a tick from a new sleep.
    timer.SetInterval(60000);
    EXPECT_TRUE(PumpUntil([&] { return r.count.load() >= 1; }))
        << "the held tick follows on resume, with the clock where it stood, not after a new sleep";
}

TEST_F(TimerExTest, HandlerChangingTheIntervalAppliesFromTheNextSleep) {
    InstalledManualClock clock;
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetInterval(10);
    FreshWorker(timer, &*clock);
    // Runs inside the tick, before the worker starts its next sleep, so that sleep already lasts
    // 150 ms. Later ticks set the same value again.
    r.action = [](TTimerEx& t) { t.SetInterval(150); };
    timer.SetOnTimer(r.Handler());
    ASSERT_TRUE(Step(*clock, 10));
    ASSERT_TRUE(PumpUntil([&] { return r.count.load() == 1; }));
    for (int tick = 2; tick <= 3; ++tick) {
        ASSERT_TRUE(Step(*clock, 149));
        Ui().ProcessMessages();
        EXPECT_EQ(r.count.load(), tick - 1) << "149 ms into the 150 ms sleep";
        ASSERT_TRUE(clock->Advance(1));
        ASSERT_TRUE(PumpUntil([&] { return r.count.load() == tick; }));
    }
}

TEST_F(TimerExTest, HandlerDisablingTheTimerLeavesTheWorkerPaused) {
    InstalledManualClock clock;
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetInterval(5);
    FreshWorker(timer, &*clock);
    r.action = [](TTimerEx& t) { t.SetEnabled(false); };
    timer.SetOnTimer(r.Handler());
    ASSERT_TRUE(Step(*clock, 5));
    ASSERT_TRUE(PumpUntil([&] { return r.count.load() == 1; }));
    // Sixteen intervals of 5 ms, so a worker that was not held would have had time to tick.
    ASSERT_TRUE(Step(*clock, 80)) << "the worker is held in its next sleep";
    Ui().ProcessMessages();
    EXPECT_EQ(r.count.load(), 1);
    EXPECT_TRUE(timer.WorkerThread()->Suspended());
}

TEST_F(TimerExTest, ResumeAfterTheSleepsDeadlineTicksAtOnce) {
    InstalledManualClock clock;
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetThreadSafe(true);
    timer.SetInterval(100);
    FreshWorker(timer, &*clock);  // the sleep under way began here
    timer.SetOnTimer(r.Handler());
    ASSERT_TRUE(Step(*clock, 20));
    timer.SetEnabled(false);  // paused inside it
    // 20 + 200 = 220 ms is past the deadline of 100, but the paused worker cannot act on it until
    // it is enabled again.
    ASSERT_TRUE(clock->Advance(200));
    ASSERT_TRUE(clock->WaitForSleepers()) << "held inside its sleep";
    EXPECT_EQ(r.count.load(), 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(r.WaitForCount(1)) << "at once, with the clock where it stood";
    timer.SetEnabled(false);
}

TEST_F(TimerExTest, DestroyingATimerWhoseWorkerSleepsReturnsAtOnce) {
    // The two settings differ in where a tick would run; neither may make the destructor wait.
    for (bool threadSafe : {false, true}) {
        SCOPED_TRACE(threadSafe);
        Recorder r;
        auto timer = std::make_unique<TTimerEx>(nullptr);
        timer->SetThreadSafe(threadSafe);
        // The worker is already in its first sleep of 1000 ms, as FreshWorker is not used. The 100
        // ms bound below is shorter than that sleep as well as this one.
        timer->SetInterval(60000);
        timer->SetOnTimer(r.Handler());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto start = Clock::now();
        timer.reset();
        EXPECT_LT(MsSince(start), 100.0);
        EXPECT_EQ(r.count.load(), 0);
    }
}

TEST_F(TimerExTest, DestroyingATimerWithATickQueuedNeverRunsIt) {
    InstalledManualClock clock;
    Recorder r;
    auto timer = std::make_unique<TTimerEx>(nullptr);
    timer->SetInterval(1);
    FreshWorker(*timer, &*clock);
    timer->SetOnTimer(r.Handler());
    const int posted = Ui().Posted();
    ASSERT_TRUE(Step(*clock, 1));
    ASSERT_TRUE(Ui().WaitForPostAfter(posted));  // the worker waits on the UI queue
    // The worker is waiting for this very thread to run its call, so a destructor that merely
    // joined it would hang.
    timer.reset();
    Ui().ProcessMessages();  // the queued call finds the worker stopped and touches nothing
    EXPECT_EQ(r.count.load(), 0);
}

TEST_F(TimerExTest, DestroyingWhileAThreadSafeTickRunsWaitsOnlyForThatTick) {
    std::atomic<bool> inside{false}, release{false}, finished{false};
    auto timer = std::make_unique<TTimerEx>(nullptr);
    timer->SetThreadSafe(true);
    timer->SetInterval(1);
    FreshWorker(*timer);
    timer->SetOnTimer(TNotifyEvent([&](TObject*) {
        // Further ticks may come before the timer is gone; they return at once so that only the
        // first one is held open.
        if (finished) return;
        inside = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    }));
    ASSERT_TRUE(PumpUntil([&] { return inside.load(); }));
    // The handler has to be let go from another thread, because this one is about to block in
    // reset.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        release = true;
    });
    timer.reset();  // must not free the timer under the running handler
    // True only if reset waited for the handler to come to its end.
    EXPECT_TRUE(finished.load());
    releaser.join();
}

TEST_F(TimerExTest, SwitchingModesReleasesTheWorkerAndBackCreatesAFreshOne) {
    InstalledManualClock clock;
    Recorder r;
    TTimerEx timer(nullptr);
    timer.SetThreadSafe(true);
    timer.SetInterval(5);
    FreshWorker(timer, &*clock);
    timer.SetOnTimer(r.Handler());
    ASSERT_TRUE(Step(*clock, 5));
    ASSERT_TRUE(r.WaitForCount(1));
    ASSERT_TRUE(clock->WaitForSleepers());
    timer.SetThreaded(false);
    EXPECT_EQ(timer.WorkerThread(), nullptr);
    const int held = r.count.load();
    // Ten intervals on the worker's clock. The window timer follows Ui().Advance instead, so this
    // moves only a worker that is still alive.
    ASSERT_TRUE(clock->Advance(50));
    EXPECT_EQ(clock->Sleepers(), 0u) << "the released worker has left its sleep";
    EXPECT_EQ(r.count.load(), held) << "the released worker ticks no more";
    Ui().Advance(10);
    // The window timer has taken over the interval: 10 ms at 5 ms each gives two ticks, which the
    // later counts build on.
    EXPECT_EQ(r.count.load(), held + 2);
    timer.SetThreaded(true);
    EXPECT_EQ(timer.TimerWindow(), nullptr);
    ASSERT_NE(timer.WorkerThread(), nullptr);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Step(*clock, 5));
        ASSERT_TRUE(r.WaitForCount(held + 2 + i));
    }
}

TEST_F(TimerExTest, HandlerErrorOnTheUiThreadEndsTheWorkerLoop) {
    std::atomic<int> calls{0};
    TTimerEx timer(nullptr);
    timer.SetInterval(2);
    FreshWorker(timer);
    timer.SetOnTimer(TNotifyEvent([&](TObject*) {
        ++calls;
        throw EInvalidOperation("thread tick failed");
    }));
    // The error passes from the UI thread back to the worker and ends its loop, unlike in window
    // mode, where the application's handler takes it and the ticks go on.
    ASSERT_TRUE(PumpUntil([&] { return timer.WorkerThread()->Finished(); }));
    // About fifteen intervals of 2 ms, in which a loop still running would tick again.
    PumpFor(30);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_THROW(std::rethrow_exception(timer.WorkerThread()->FatalException()), EInvalidOperation);
}

namespace {
class TTimerForm : public TComponent {
public:
    TTimerForm() : TComponent(nullptr) {
        // Registers the handler under the name that the stored text uses, so that OnTimer =
        // BufTimer can be resolved on reading.
        Methods().Add<void(TObject*)>("BufTimer", [this](TObject*) { ++ticks; });
    }
    const char* ClassName() const override { return "TTimerForm"; }
    int ticks = 0;
};
}  // namespace

TEST_F(TimerExTest, StoredLayoutSetsThePropertiesAndBindsTheHandler) {
    TTimerForm form;
    ReadComponentRes(form,
                     "object F: TTimerForm\n"
                     "  object T: TTimerEx\n"
                     "    Interval = 40\n"
                     "    Threaded = False\n"
                     "    ThreadPriority = tpLower\n"
                     "    ThreadSafe = False\n"
                     "    OnTimer = BufTimer\n"
                     "  end\n"
                     "end\n");
    auto* t = dynamic_cast<TTimerEx*>(form.FindComponent("T"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Interval(), 40u);
    EXPECT_EQ(t->ThreadPriority(), tpLower);
    // Two periods of the stored 40 ms; the ticks arrive through the window timer because the text
    // sets Threaded to False.
    Ui().Advance(80);
    EXPECT_EQ(form.ticks, 2);
    const std::string text = WriteComponentRes(form);
    EXPECT_NE(text.find("ThreadSafe = False"), std::string::npos) << "no declared default: always stored";
    // Enabled still has its default of true, so it is left out when the form is written.
    EXPECT_EQ(text.find("Enabled"), std::string::npos);
    EXPECT_NE(text.find("OnTimer = BufTimer"), std::string::npos);
}
