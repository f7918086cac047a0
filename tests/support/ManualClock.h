#pragma once
// A clock for the sleeps of worker threads that only the test moves: a worker's sleep ends when
// the test has moved the time past its deadline, and the test knows when every sleeper has seen
// the new time, so what a worker does or does not do after a step needs no real waiting.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/services/Thread.h"

namespace testsupport {

class ManualClock : public platform::SleepClock {
public:
    std::int64_t NowMs() override {
        std::lock_guard lock(m_);
        return now_;
    }
    int Enter(std::int64_t deadline, std::function<void()> wake) override {
        std::lock_guard lock(m_);
        const int id = next_++;
        sleepers_[id] = {deadline, std::move(wake), -1};
        changed_.notify_all();
        return id;
    }
    bool Due(int sleeper) override {
        std::lock_guard lock(m_);
        Sleeper& s = sleepers_.at(sleeper);
        if (now_ >= s.deadline) return true;
        s.seen = generation_;
        changed_.notify_all();
        return false;
    }
    void Waiting(int sleeper) override {
        std::lock_guard lock(m_);
        sleepers_.at(sleeper).seen = generation_;
        changed_.notify_all();
    }
    void Leave(int sleeper) override {
        std::lock_guard lock(m_);
        sleepers_.erase(sleeper);
        changed_.notify_all();
    }

    // Waits (5 s at most) until at least least and at most most threads sleep on this clock,
    // each waiting at the present time.
    bool WaitForSleepers(std::size_t least = 1, std::size_t most = SIZE_MAX) {
        std::unique_lock lock(m_);
        return changed_.wait_for(lock, kPatience,
                                 [&] { return sleepers_.size() >= least && sleepers_.size() <= most && Settled(); });
    }
    // Moves the time on by ms and wakes the sleepers; returns once each has left its sleep or
    // waits again having seen the new time (false when that takes more than 5 s).
    bool Advance(std::int64_t ms) {
        std::vector<std::function<void()>> wakes;
        {
            std::lock_guard lock(m_);
            now_ += ms;
            ++generation_;
            for (const auto& [id, s] : sleepers_) wakes.push_back(s.wake);
        }
        for (const auto& wake : wakes) wake();  // each takes its sleeper's lock: not under ours
        std::unique_lock lock(m_);
        return changed_.wait_for(lock, kPatience, [&] { return Settled(); });
    }
    std::size_t Sleepers() {
        std::lock_guard lock(m_);
        return sleepers_.size();
    }

private:
    static constexpr std::chrono::seconds kPatience{60};
    struct Sleeper {
        std::int64_t deadline;
        std::function<void()> wake;
        std::int64_t seen;  // the last generation of the time it looked at
    };
    bool Settled() const {
        for (const auto& [id, s] : sleepers_)
            if (s.seen != generation_) return false;
        return true;
    }

    std::mutex m_;
    std::condition_variable changed_;
    std::int64_t now_ = 0;
    std::int64_t generation_ = 0;
    int next_ = 1;
    std::map<int, Sleeper> sleepers_;
};

// A new manual clock for the sleeps begun while this lives. The clock is kept to the end of the
// program: a worker released in the scope may still be leaving a sleep on it.
class InstalledManualClock {
public:
    InstalledManualClock() : clock_(Keep()), previous_(platform::SetSleepClock(&clock_)) {}
    ~InstalledManualClock() { platform::SetSleepClock(previous_); }
    InstalledManualClock(const InstalledManualClock&) = delete;
    InstalledManualClock& operator=(const InstalledManualClock&) = delete;
    ManualClock& operator*() { return clock_; }
    ManualClock* operator->() { return &clock_; }

private:
    static ManualClock& Keep() {
        static auto* kept = new std::vector<std::unique_ptr<ManualClock>>();
        kept->push_back(std::make_unique<ManualClock>());
        return *kept->back();
    }
    ManualClock& clock_;
    platform::SleepClock* previous_;
};

}  // namespace testsupport
