#pragma once

#include <boost/thread/thread.hpp>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "agent/DeadlineTimer.h"
#include "agent/PriorityQue.h"
#include "support/CaughtException.h"
#include "support/JoinThread.h"
#include "support/Logger.h"
#include "support/PIOErr.h"

namespace Verrin {

// Executes queued operations one at a time on its own thread, high queue
// first. A normal-priority request carries a deadline: when the runner has
// not started it in time, the time-out operation answers instead and the
// request is dropped unrun; a started request is never answered by the
// time-out.
template <typename Message, typename Routing>
class RequestRunner {
public:
    using Handler = std::function<PIOErr(Message&&, Routing&&)>;

    static constexpr int kHighPriority = 255;
    static constexpr int kNormalPriority = 0;
    static constexpr int kJoinSeconds = 10;

    // The deadline object of one queued request: it holds the request, and
    // `taken` decides, under `mutex`, whether the runner or the deadline
    // acts on it.
    class QueTimeOut {
    public:
        QueTimeOut(Message&& message, Routing&& routing)
            : message(std::move(message)), routing(std::move(routing)) {}
        QueTimeOut(const QueTimeOut&) = delete;
        QueTimeOut& operator=(const QueTimeOut&) = delete;

        Message message;
        Routing routing;
        bool taken = false;  // guarded by mutex
        Handler timeoutOperation;
        // Set before the item is queued; the runner cancels it on taking the
        // item, so the timer lets go of the object at once, not 30 s later.
        std::optional<DeadlineTimer::Ticket> deadlineTicket;
        std::mutex mutex;
    };

    using Item = std::tuple<Handler, std::shared_ptr<QueTimeOut>>;

    RequestRunner() : state_(std::make_shared<State>()) {}
    RequestRunner(const RequestRunner&) = delete;
    RequestRunner& operator=(const RequestRunner&) = delete;

    // Stops the thread and waits for it up to 10 s. A thread still busy then
    // is left to finish on its own (it keeps the queue alive) and logged.
    virtual ~RequestRunner() {
        if (!thread_.joinable()) return;
        Stop();
        if (!JoinThread(thread_, kJoinSeconds)) {
            ZLOG("runner did not end within ", kJoinSeconds, " s; leaving it");
            thread_.detach();
        }
    }

    // Takes one item and executes it; false for the stop item.
    virtual bool Run() { return Run(*state_); }

    virtual void Start() {
        if (thread_.joinable()) return;
        std::shared_ptr<State> state = state_;
        thread_ = boost::thread([state] {
            for (;;) {
                try {
                    if (!Run(*state)) return;
                } catch (...) {
                    ZLOG_CURRENT_EXCEPTION();
                }
            }
        });
    }

    // Queues the stop item behind the high-priority items already queued.
    // Does not wait for the thread (Join does).
    virtual void Stop() {
        if (!thread_.joinable()) return;
        state_->queue.PushHigh(Item{});
    }

    // After Stop: waits until deadline for the thread to end and joins it.
    // True when it was joined (or never started); false when it is still
    // running at the deadline, left running and joinable. Once joined, the
    // runner's deadlines are stopped too: a request left in its queue is
    // never answered afterwards, so nothing replies while the process ends.
    // REQUIRES: called by the runner's owner, not on the runner's thread.
    bool Join(boost::chrono::steady_clock::time_point deadline) {
        if (!JoinThreadUntil(thread_, deadline)) return false;
        state_->timer.Stop();
        return true;
    }

    // Queues a request; with milliseconds > 0 its deadline starts now.
    // Priorities other than 0 and 255 drop the request.
    void PushTimed(int priority, const Handler& operation, Message&& message, Routing&& routing,
                   const Handler& timeoutOperation, int milliseconds) {
        auto deadline = std::make_shared<QueTimeOut>(std::move(message), std::move(routing));
        if (milliseconds > 0) StartDeadline(deadline, timeoutOperation, milliseconds);
        Enqueue(priority, Item{operation, std::move(deadline)});
    }

    void Push(int priority, const Handler& operation, Message&& message, Routing&& routing) {
        Enqueue(priority, Item{operation, std::make_shared<QueTimeOut>(std::move(message),
                                                                       std::move(routing))});
    }

private:
    struct State {
        PriorityQue<Item> queue;
        DeadlineTimer timer;
    };

    void Enqueue(int priority, Item item) {
        if (priority == kNormalPriority) {
            state_->queue.PushNormal(std::move(item));
        } else if (priority == kHighPriority) {
            state_->queue.PushHigh(std::move(item));
        }
    }

    void StartDeadline(const std::shared_ptr<QueTimeOut>& deadline, const Handler& timeoutOperation,
                       int milliseconds) {
        deadline->timeoutOperation = timeoutOperation;
        std::weak_ptr<QueTimeOut> weak = deadline;
        deadline->deadlineTicket = state_->timer.Schedule(deadline, milliseconds, [weak] {
            if (auto d = weak.lock()) check_and_run_timeout(*d);
        });
    }

    // The deadline came first: answer with the time-out operation, still
    // under the object's lock, so a runner reaching the item waits and then
    // drops it.
    static void check_and_run_timeout(QueTimeOut& deadline) {
        std::lock_guard<std::mutex> lock(deadline.mutex);
        if (deadline.taken) return;
        ZLOG("que pop timeout.");
        if (deadline.timeoutOperation) {
            deadline.timeoutOperation(std::move(deadline.message), std::move(deadline.routing));
        }
        deadline.taken = true;
    }

    static bool Run(State& state) {
        Item item = state.queue.Pop();
        Handler& operation = std::get<0>(item);
        if (!operation) return false;
        const std::shared_ptr<QueTimeOut>& deadline = std::get<1>(item);
        if (!deadline) return true;
        {
            std::lock_guard<std::mutex> lock(deadline->mutex);
            if (deadline->taken) return true;
            deadline->taken = true;
        }
        if (deadline->deadlineTicket) state.timer.Cancel(*deadline->deadlineTicket);
        try {
            operation(std::move(deadline->message), std::move(deadline->routing));
        } catch (...) {
            // No reply from here: an operation answers at its own boundary.
            ZLOG_CURRENT_EXCEPTION();
        }
        return true;
    }

    // Shared with the thread, so that a thread left running past the
    // destructor still has its queue.
    std::shared_ptr<State> state_;
    boost::thread thread_;
};

}  // namespace Verrin
