#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace Verrin {

// One thread that serves every deadline of a runner, instead of one thread
// per queued request. A deadline is a callable that decides for itself, under
// its own lock, whether it still has anything to do.
class DeadlineTimer {
public:
    using Clock = std::chrono::steady_clock;
    using Expiry = std::function<void()>;

    DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;
    // Stops the thread and joins it; pending deadlines never fire.
    ~DeadlineTimer();

    // Calls onExpiry on the timer thread `milliseconds` from now, unless
    // `owner` has been destroyed by then. Deadlines that fall due together
    // fire in the order they were scheduled.
    void Schedule(const std::shared_ptr<void>& owner, int milliseconds, Expiry onExpiry);

private:
    struct Pending {
        std::weak_ptr<void> owner;
        Expiry onExpiry;
    };

    void Loop();

    boost::mutex mutex_;  // guards pending_ and stop_; never held while a deadline fires
    boost::condition_variable condition_;
    std::multimap<Clock::time_point, Pending> pending_;
    bool stop_ = false;
    boost::thread thread_;
};

}  // namespace Verrin
