#include "agent/DeadlineTimer.h"

#include "support/Logger.h"

namespace Verrin {

DeadlineTimer::DeadlineTimer() : thread_([this] { Loop(); }) {}

DeadlineTimer::~DeadlineTimer() {
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        stop_ = true;
    }
    condition_.notify_all();
    thread_.join();
}

void DeadlineTimer::Schedule(const std::shared_ptr<void>& owner, int milliseconds,
                             Expiry onExpiry) {
    const auto due = Clock::now() + std::chrono::milliseconds(milliseconds);
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        pending_.emplace(due, Pending{owner, std::move(onExpiry)});
    }
    condition_.notify_all();
}

void DeadlineTimer::Loop() {
    boost::unique_lock<boost::mutex> lock(mutex_);
    while (!stop_) {
        if (pending_.empty()) {
            condition_.wait(lock);
            continue;
        }
        const auto due = pending_.begin()->first;
        if (Clock::now() < due) {
            // Boost's condition takes its own clock; wait in steps of the
            // remaining time, re-checking against the steady clock.
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(due - Clock::now());
            condition_.wait_for(lock, boost::chrono::microseconds(left.count() + 1));
            continue;
        }
        Pending next = std::move(pending_.begin()->second);
        pending_.erase(pending_.begin());
        const std::shared_ptr<void> owner = next.owner.lock();
        if (!owner) continue;
        lock.unlock();
        try {
            next.onExpiry();
        } catch (const std::exception& e) {
            ZLOG("error: ", e.what());
        } catch (...) {
            ZLOG("unknown error occurred.");
        }
        lock.lock();
    }
}

}  // namespace Verrin
