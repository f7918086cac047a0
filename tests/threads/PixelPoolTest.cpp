/*
 * One thread carves 3000 bitmaps from a single pool and hands them through a locked queue to a
 * second thread, which checks every byte and destroys them. Bitmap i is filled with i modulo 256,
 * so memory reused while an image still lives in it shows up as a wrong byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PixelPool.h"

using namespace platform;

// Images from one pool may be released on another thread while the pool goes on carving: a
// chunk is freed once, by whichever side lets go of it last.
TEST(PixelPool, ImagesMayBeReleasedOnAnotherThread) {
    TBitmap model;
    model.SetPixelFormat(pf8bit);
    std::mutex m;
    std::condition_variable ready;
    std::deque<std::unique_ptr<TBitmap>> queue;
    bool done = false;
    // Written by the releaser alone and read after join, so it needs no lock.
    int wrong = 0;
    std::thread releaser([&] {
        for (int i = 0;; ++i) {
            std::unique_ptr<TBitmap> b;
            {
                std::unique_lock lock(m);
                ready.wait(lock, [&] { return done || !queue.empty(); });
                // Checked after the wait even when done is set, so images still queued are drained
                // before the thread ends.
                if (queue.empty()) return;
                b = std::move(queue.front());
                queue.pop_front();
            }
            // The queue is first in, first out, so this counter matches the producer's: image 300
            // holds 44 on both sides.
            const auto v = static_cast<std::uint8_t>(i);
            if (!std::ranges::all_of(b->Bits(), [v](std::uint8_t x) { return x == v; })) ++wrong;
        }
    });
    {
        // The pool's scope closes before done is set, so images still queued outlive the pool.
        PixelPool pool;
        for (int i = 0; i < 3000; ++i) {
            auto b = std::make_unique<TBitmap>();
            b->NewImage(16 + i % 24, 16, model, TBitmap::TNewPixels::Uninitialised, TBitmap::TRowOrder::TopDown, &pool);
            std::ranges::fill(b->WritableBits(), static_cast<std::uint8_t>(i));
            std::lock_guard lock(m);
            queue.push_back(std::move(b));
            ready.notify_one();
        }
    }
    {
        std::lock_guard lock(m);
        done = true;
        ready.notify_one();
    }
    releaser.join();
    EXPECT_EQ(wrong, 0);
}
