/*
 * Small workers loop, sleep or throw while the test thread steers them with Suspend, Resume,
 * Terminate and Release. Results come back through atomics, which the tests poll with PumpUntil;
 * that call also runs the work a thread has queued for the UI thread. Sleep deadlines are checked
 * on a manual clock that moves only when told to, while the other tests use short real sleeps.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "platform/services/Thread.h"
#include "support/ManualClock.h"
#include "threads/UiLoop.h"

using namespace platform;
using namespace testui;
using testsupport::InstalledManualClock;
using Clock = std::chrono::steady_clock;

namespace {

// Counts passes of a loop that sleeps stepMs each time.
class TCounter : public TThread {
public:
    explicit TCounter(unsigned stepMs) : step_(stepMs) {}
    ~TCounter() override {
        // The join has to happen here: Execute uses step_ and passes, which are gone by the time
        // the base class destructor runs. Terminate comes first, or WaitFor would wait on a loop
        // that never ends.
        Terminate();
        WaitFor();
    }
    std::atomic<int> passes{0};

protected:
    void Execute() override {
        // Sleep gives 0 when it ran to its deadline and 1 when Terminate cut it short, so an
        // interrupted pass is not counted.
        while (!Terminated())
            if (Sleep(step_) == 0) ++passes;
    }

private:
    unsigned step_;
};

// Sleeps once and records when the sleep ended, relative to its start.
class TOneSleep : public TThread {
public:
    explicit TOneSleep(unsigned ms) : ms_(ms) {}
    ~TOneSleep() override {
        Terminate();
        WaitFor();
    }
    // -1 means that the sleep has not returned yet; 0 in endedAt means the same.
    std::atomic<int> result{-1};
    std::atomic<Clock::rep> endedAt{0};

protected:
    void Execute() override {
        result = Sleep(ms_);
        // Stored after result, so a test that has seen endedAt change may read result without
        // further waiting.
        endedAt = Clock::now().time_since_epoch().count();
    }

private:
    unsigned ms_;
};

}  // namespace

TEST(TThread, PausedThreadMakesNoProgressUntilResumed) {
    TCounter t(2);
    t.Start();
    ASSERT_TRUE(PumpUntil([&] { return t.passes.load() >= 3; }));
    t.Suspend();
    EXPECT_TRUE(t.Suspended());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it reach its pause point
    const int held = t.passes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(t.passes.load(), held);
    EXPECT_TRUE(t.Suspended());
    t.Resume();
    EXPECT_FALSE(t.Suspended()) << "Resume returns once the thread runs again";
    // More than held + 2 asks for at least three new passes, which shows the loop going on rather
    // than one last sleep finishing.
    EXPECT_TRUE(PumpUntil([&] { return t.passes.load() > held + 2; }));
}

TEST(TThread, ThreadSuspendedBeforeStartWaitsAtItsStart) {
    TCounter t(1);
    t.Suspend();
    t.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(t.passes.load(), 0);
    while (t.Suspended()) t.Resume();
    EXPECT_TRUE(PumpUntil([&] { return t.passes.load() > 0; }));
}

TEST(TThread, PauseInsideASleepKeepsItsDeadline) {
    InstalledManualClock clock;
    // Paused and resumed before the deadline: the sleep still ends at its deadline.
    {
        TOneSleep t(150);
        t.Start();
        ASSERT_TRUE(clock->WaitForSleepers());
        ASSERT_TRUE(clock->Advance(20));
        t.Suspend();
        ASSERT_TRUE(clock->Advance(40));
        t.Resume();
        ASSERT_TRUE(clock->Advance(89));
        EXPECT_EQ(clock->Sleepers(), 1u) << "149 ms after it began, with 40 of them paused";
        EXPECT_EQ(t.endedAt.load(), 0);
        // 20 + 40 + 89 + 1 = 150: the paused 40 ms count towards the sleep, so the deadline stays
        // where it was set.
        ASSERT_TRUE(clock->Advance(1));
        ASSERT_TRUE(PumpUntil([&] { return t.endedAt.load() != 0; }));
        EXPECT_EQ(t.result.load(), 0);
    }
    // Resumed after the deadline: the sleep ends at once, not a whole interval later.
    {
        TOneSleep t(50);
        t.Start();
        ASSERT_TRUE(clock->WaitForSleepers());
        ASSERT_TRUE(clock->Advance(10));
        t.Suspend();
        // The clock now stands at 210 ms, far past the 50 ms deadline, and is not moved again, so
        // the wake-up below can come from Resume alone.
        ASSERT_TRUE(clock->Advance(200));
        EXPECT_EQ(clock->Sleepers(), 1u) << "no progress while paused";
        EXPECT_EQ(t.endedAt.load(), 0);
        t.Resume();
        EXPECT_TRUE(PumpUntil([&] { return t.endedAt.load() != 0; })) << "with the clock where it stood";
        EXPECT_EQ(t.result.load(), 0);
    }
}

TEST(TThread, TerminateCutsASleepShort) {
    TOneSleep t(60000);
    t.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = Clock::now();
    t.Terminate();
    t.WaitFor();
    EXPECT_EQ(t.result.load(), 1);
    // The bound is far below the 60 s sleep, so only an interrupted sleep can meet it.
    EXPECT_LT(MsSince(start), 1000.0);
}

TEST(TThread, ReleaseNeverWaitsAndTheThreadFreesItself) {
    struct Probe {
        std::atomic<bool> destroyed{false};
    };
    // Shared between the test and the thread object, so the flag can still be read once the thread
    // has freed itself.
    auto probe = std::make_shared<Probe>();
    class TLong : public TThread {
    public:
        explicit TLong(std::shared_ptr<Probe> p) : probe_(std::move(p)) {}
        // There is no Terminate or WaitFor here, unlike in the workers above: this object is
        // handed to Release, which must not block.
        ~TLong() override { probe_->destroyed = true; }

    protected:
        void Execute() override { Sleep(60000); }

    private:
        std::shared_ptr<Probe> probe_;
    };
    auto t = std::make_unique<TLong>(probe);
    t->Start();
    t->Suspend();
    const auto start = Clock::now();
    // Ownership passes to Release and t is empty afterwards; from here on the probe is the test's
    // only view of the thread.
    TThread::Release(std::move(t));
    EXPECT_LT(MsSince(start), 50.0) << "release of a paused thread returns at once";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(probe->destroyed.load()) << "released paused, it stays";

    auto probe2 = std::make_shared<Probe>();
    auto t3 = std::make_unique<TLong>(probe2);
    t3->Start();
    // Terminated before it is released, so its sleep ends, Execute returns and nothing keeps the
    // object alive.
    t3->Terminate();
    TThread::Release(std::move(t3));
    EXPECT_TRUE(PumpUntil([&] { return probe2->destroyed.load(); })) << "a terminated released thread frees itself";
}

TEST(TThread, SynchronizeRunsOnTheUiThreadAndRaisesItsErrorInTheWorker) {
    // Touches the UI loop from the test thread before any worker can reach it.
    Ui();
    class TSync : public TThread {
    public:
        ~TSync() override {
            Terminate();
            WaitFor();
        }
        std::atomic<bool> ranOnUi{false};
        std::atomic<bool> caught{false};
        std::string message;  // written by the worker before caught is set

    protected:
        void Execute() override {
            Synchronize([this] { ranOnUi = Ui().IsUiThread(); });
            try {
                // The exception is thrown on the UI thread and comes out of Synchronize on the
                // worker, where the catch below receives it.
                Synchronize([] { throw std::runtime_error("from the UI thread"); });
            } catch (const std::runtime_error& e) {
                message = e.what();
                caught = true;
            }
        }
    } t;
    t.Start();
    // Both synchronized calls run on this thread while it pumps. Waiting for caught also makes
    // message readable, since it is written first.
    ASSERT_TRUE(PumpUntil([&] { return t.caught.load(); }));
    EXPECT_TRUE(t.ranOnUi.load());
    EXPECT_EQ(t.message, "from the UI thread");
}

TEST(TThread, AnExceptionEndsTheBodyAndIsKept) {
    class TThrow : public TThread {
    public:
        // No Terminate is needed, as the body ends by throwing.
        ~TThrow() override { WaitFor(); }

    protected:
        void Execute() override { throw std::runtime_error("body failed"); }
    } t;
    t.Start();
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
    ASSERT_TRUE(t.FatalException());
    EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
    t.Suspend();
    EXPECT_FALSE(t.Suspended()) << "a finished thread cannot be paused";
}

TEST(TThread, PriorityMapsToANiceValueBestEffort) {
    class TNice : public TThread {
    public:
        ~TNice() override {
            Terminate();
            WaitFor();
        }
        // -100 lies outside the nice range of -20 to 19, so it can stand for "not asked yet".
        std::atomic<int> nice{-100};
        std::atomic<bool> ask{false};

    protected:
        void Execute() override {
            while (!Terminated()) {
                // The worker has to ask for itself, because gettid names the calling thread and
                // Linux keeps a nice value per thread. The exchange clears the request, so each
                // ask gives one reading.
                if (ask.exchange(false)) nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
                Sleep(1);
            }
        }
    } t;
    t.Start();
    t.SetPriority(tpLowest);
    EXPECT_EQ(t.Priority(), tpLowest);
    // Raised after SetPriority, so the worker's reading cannot predate the change.
    t.ask = true;
    ASSERT_TRUE(PumpUntil([&] { return t.nice.load() != -100; }));
    EXPECT_EQ(t.nice.load(), 10);
    t.SetPriority(tpTimeCritical);  // needs privileges: refused quietly
    // The getter reports the priority asked for, whether or not the system granted it.
    EXPECT_EQ(t.Priority(), tpTimeCritical);
}
