/*
 * Runs deadlines on one thread, which sleeps until the earliest entry of an ordered map falls due.
 * Schedule and Cancel edit that map under the mutex from other threads, and wakeAt_ tells Schedule
 * whether the sleeper must be roused early. Stop sets the flag, wakes the thread and joins it.
 */
#include "agent/DeadlineTimer.h"

#include "support/CaughtException.h"
#include "support/Logger.h"

namespace Verrin {

// thread_ is the last member declared, so the mutex, map and flags are initialised before Loop can
// touch them.
DeadlineTimer::DeadlineTimer() : thread_([this] { Loop(); }) {}

DeadlineTimer::~DeadlineTimer() { Stop(); }

void DeadlineTimer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    condition_.notify_all();
    if (thread_.joinable()) thread_.join();
}

DeadlineTimer::Ticket DeadlineTimer::Schedule(const std::shared_ptr<void>& owner,
                                              int milliseconds, Expiry onExpiry) {
    const auto due = Clock::now() + std::chrono::milliseconds(milliseconds);
    bool wake = false;
    Ticket ticket;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The counter keeps keys distinct when two deadlines share a due time; without it emplace
        // would discard the second.
        ticket = Ticket(due, scheduled_++);
        pending_.emplace(ticket, Pending{owner, std::move(onExpiry)});
        // Deadlines are mostly of one length and come in order: a new one
        // rarely falls due before the thread wakes anyway.
        wake = due < wakeAt_;
    }
    if (wake) condition_.notify_all();
    return ticket;
}

void DeadlineTimer::Cancel(const Ticket& ticket) {
    // The thread may still wake at the cancelled time; it then waits on.
    Pending dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = pending_.find(ticket);
        if (it == pending_.end()) return;
        // Moved out so that the callable and its captures are destroyed after the lock is
        // released.
        dropped = std::move(it->second);
        pending_.erase(it);
    }
}

void DeadlineTimer::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (pending_.empty()) {
            wakeAt_ = Clock::time_point::max();
            condition_.wait(lock);
            wakeAt_ = Clock::time_point::min();
            continue;
        }
        const auto due = pending_.begin()->first.first;
        if (Clock::now() < due) {
            wakeAt_ = due;
            condition_.wait_until(lock, due);
            wakeAt_ = Clock::time_point::min();
            continue;
        }
        Pending next = std::move(pending_.begin()->second);
        pending_.erase(pending_.begin());
        // This strong reference keeps the owner alive while the callable runs unlocked.
        const std::shared_ptr<void> owner = next.owner.lock();
        if (!owner) continue;
        lock.unlock();
        try {
            next.onExpiry();
        } catch (...) {
            ZLOG_CURRENT_EXCEPTION();
        }
        lock.lock();
    }
}

}  // namespace Verrin
