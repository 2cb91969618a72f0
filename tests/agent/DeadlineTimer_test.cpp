#include "agent/DeadlineTimer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The deadlines that fired, in order.
class Fired {
public:
    Verrin::DeadlineTimer::Expiry Note(const std::string& name) {
        return [this, name] {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                names_.push_back(name);
            }
            changed_.notify_all();
        };
    }
    // Waits (generously) for n; the caller checks what fired, never the time.
    std::vector<std::string> WaitFor(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return names_.size() >= n; });
        return names_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> names_;
};

TEST(DeadlineTimerTest, FiresByDueTimeThenScheduleOrderAndSkipsDeadOwners) {
    Fired fired;
    const auto owner = std::make_shared<int>(0);
    {
        Verrin::DeadlineTimer timer;
        // The thread is held in a first deadline until the owner of "gone"
        // is destroyed, however slowly this thread gets there.
        std::promise<void> ownerGone;
        std::shared_future<void> gate = ownerGone.get_future().share();
        timer.Schedule(owner, 0, [gate] { gate.wait(); });
        auto gone = std::make_shared<int>(0);
        // Still due after the three below when a loaded machine holds this
        // thread up between the calls.
        timer.Schedule(owner, 200, fired.Note("late"));
        timer.Schedule(gone, 1, fired.Note("gone"));
        timer.Schedule(owner, 1, fired.Note("first"));
        timer.Schedule(owner, 1, fired.Note("second"));
        gone.reset();
        ownerGone.set_value();
        EXPECT_EQ(fired.WaitFor(3), (std::vector<std::string>{"first", "second", "late"}));
    }
}

// The thread sleeps until the earliest deadline it knows; one that falls due
// before that must wake it.
TEST(DeadlineTimerTest, AnEarlierDeadlineWakesATimerWaitingForALaterOne) {
    Fired fired;
    const auto owner = std::make_shared<int>(0);
    Verrin::DeadlineTimer timer;
    timer.Schedule(owner, 600000, fired.Note("long"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the thread waits for "long"
    timer.Schedule(owner, 5, fired.Note("short"));
    EXPECT_EQ(fired.WaitFor(1), (std::vector<std::string>{"short"}));
}

TEST(DeadlineTimerTest, CancelReleasesTheDeadlineAtOnceAndItNeverFires) {
    Fired fired;
    const auto owner = std::make_shared<int>(0);
    Verrin::DeadlineTimer timer;
    auto held = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = held;
    const auto note = fired.Note("cancelled");
    const auto ticket = timer.Schedule(owner, 30, [held, note] { note(); });
    held.reset();
    timer.Cancel(ticket);
    EXPECT_TRUE(watch.expired()) << "the callable is dropped with the deadline";
    timer.Cancel(ticket);  // a second time: ignored
    // The thread still wakes at the cancelled time and must wait on for the rest.
    timer.Schedule(owner, 60, fired.Note("after"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    timer.Schedule(owner, 1, fired.Note("idle"));  // scheduled on an empty timer
    EXPECT_EQ(fired.WaitFor(2), (std::vector<std::string>{"after", "idle"}));
}

// Stop returns only after the deadline that is firing has ended, and no
// deadline fires after it.
TEST(DeadlineTimerConcurrencyTest, StopWaitsForTheFiringDeadlineAndEndsTheRest) {
    Fired fired;
    const auto owner = std::make_shared<int>(0);
    Verrin::DeadlineTimer timer;
    std::mutex mutex;
    std::condition_variable changed;
    bool firing = false;
    bool release = false;
    timer.Schedule(owner, 1, [&] {
        std::unique_lock<std::mutex> lock(mutex);
        firing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        lock.unlock();
        fired.Note("slow")();
    });
    timer.Schedule(owner, 50, fired.Note("later"));
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return firing; });
    }
    // Released long after Stop has begun, however slowly this thread gets there.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
        changed.notify_all();
    });
    timer.Stop();
    EXPECT_EQ(fired.WaitFor(0), (std::vector<std::string>{"slow"}));
    timer.Stop();  // again: nothing to do
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fired.WaitFor(0), (std::vector<std::string>{"slow"}));
    releaser.join();
}

TEST(DeadlineTimerConcurrencyTest, SchedulesAndCancelsFromManyThreads) {
    Fired fired;
    const auto owner = std::make_shared<int>(0);
    Verrin::DeadlineTimer timer;
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto ticket = timer.Schedule(owner, i % 3, fired.Note("x"));
                if (i % 2 == 0) timer.Cancel(ticket);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Each kept deadline fires once; a cancelled one fires only when it was
    // due before its Cancel came.
    const auto names = fired.WaitFor(400);
    EXPECT_GE(names.size(), 400u);
    EXPECT_LE(names.size(), 800u);
}

}  // namespace
