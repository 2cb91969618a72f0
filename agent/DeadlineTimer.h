#pragma once

#include <boost/thread/thread.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace Verrin {

// One thread that serves every deadline of a runner, instead of one thread
// per queued request. A deadline is a callable that decides for itself, under
// its own lock, whether it still has anything to do.
class DeadlineTimer {
public:
    using Clock = std::chrono::steady_clock;
    using Expiry = std::function<void()>;
    // Names one scheduled deadline: its due time and its place among the
    // deadlines due at the same time.
    using Ticket = std::pair<Clock::time_point, std::uint64_t>;

    DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;
    // Stops the thread and joins it; pending deadlines never fire.
    ~DeadlineTimer();

    // Waits for a deadline that is firing, then stops the thread and joins
    // it: no pending or later deadline fires any more. Idempotent.
    // REQUIRES: not called from a deadline's callable.
    void Stop();

    // Calls onExpiry on the timer thread `milliseconds` from now, unless
    // `owner` has been destroyed or the deadline cancelled by then. Deadlines
    // that fall due together fire in the order they were scheduled.
    Ticket Schedule(const std::shared_ptr<void>& owner, int milliseconds, Expiry onExpiry);

    // Drops the deadline (with what its callable holds) unless it has fired
    // or is firing; a ticket of neither kind is ignored. Safe on any thread.
    void Cancel(const Ticket& ticket);

private:
    struct Pending {
        std::weak_ptr<void> owner;
        Expiry onExpiry;
    };

    void Loop();

    std::mutex mutex_;  // guards everything below; never held while a deadline fires
    std::condition_variable condition_;
    std::map<Ticket, Pending> pending_;
    std::uint64_t scheduled_ = 0;
    // When the thread's wait ends (max: it waits for a Schedule; min: it is
    // not waiting and looks at pending_ before it waits again). A deadline
    // due before it is the only one the thread must be woken for.
    Clock::time_point wakeAt_ = Clock::time_point::min();
    bool stop_ = false;
    boost::thread thread_;
};

}  // namespace Verrin
