// The Qt backend's loop services, on the platform the test environment selects (offscreen).
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/backend/qt/QtBackend.h"
#include "platform/core/AppHooks.h"

using namespace platform;

TEST(QtBackend, PostFromAnotherThreadRunsOnTheUiThreadAndQuitEndsRun) {
    qt::QtBackend backend;
    std::atomic<bool> onUi{false};
    std::thread worker([&] {
        backend.Post([&] {
            onUi = backend.IsUiThread();
            backend.PostQuit();
        });
    });
    // The worker has finished before the loop starts, so Post must return without waiting for the
    // UI thread, and both the callback and its quit request must keep until Run.
    worker.join();
    backend.Run();
    EXPECT_TRUE(onUi);
}

TEST(QtBackend, RunOnUiThreadWaitsAndRethrows) {
    qt::QtBackend backend;
    int value = 0;
    bool threw = false;
    std::thread worker([&] {
        backend.RunOnUiThread([&] { value = 42; });
        try {
            backend.RunOnUiThread([] { throw std::runtime_error("no"); });
        } catch (const std::runtime_error&) {
            threw = true;
        }
        backend.PostQuit();
    });
    // Run comes before the join because RunOnUiThread holds the worker until this thread has run
    // the call; joining first would leave the two waiting for each other.
    backend.Run();
    worker.join();
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(threw);
}

TEST(QtBackend, QuitPostedBeforeRunStillEndsItAfterTheQueue) {
    qt::QtBackend backend;
    std::vector<int> order;
    backend.Post([&] { order.push_back(1); });
    backend.PostQuit();
    backend.ProcessMessages();  // a pump before the loop handles the quit request too
    // Queued after the quit request was already pumped, yet Run has to deliver it before
    // returning, which gives {1, 2}.
    backend.Post([&] { order.push_back(2); });
    backend.Run();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(QtBackend, TimersTickOnTheUiThreadUntilKilledAndFailuresReachTheHandler) {
    qt::QtBackend backend;
    std::vector<std::string> errors;
    SetApplicationExceptionHandler([&](TObject*, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            errors.push_back(x.what());
        }
    });
    int ticks = 0;
    int id = 0;
    // The callback captures id by reference, since its value exists only once SetTimer returns; no
    // tick needs it before Run.
    id = backend.SetTimer(5, [&] {
        EXPECT_TRUE(backend.IsUiThread());
        if (++ticks == 3) {
            // Killing and quitting come before the throw, which leaves the callback at once.
            backend.KillTimer(id);  // from its own tick
            backend.PostQuit();
            throw std::runtime_error("tick failed");
        }
    });
    ASSERT_NE(id, 0);
    EXPECT_EQ(backend.SetTimer(0, [] {}), 0);
    backend.Run();
    // The handler refers to the local errors, so it is removed before that vector goes out of
    // scope.
    SetApplicationExceptionHandler({});
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(errors, (std::vector<std::string>{"tick failed"}));
}

TEST(QtBackend, ScreenDepthComesFromTheScreen) {
    qt::QtBackend backend;
    const int depth = backend.ScreenBitsPerPixel();
    EXPECT_TRUE(depth == 16 || depth == 24 || depth == 32) << depth;
}
