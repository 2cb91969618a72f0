#pragma once

#include <boost/thread/thread.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "support/CaughtException.h"
#include "support/Logger.h"
#include "support/String.h"

namespace Verrin {

// Parses every received request text on its own thread, looks its "type" up
// in the command table and queues it on the command's runner: priority 255
// without deadline, any other with the deadline answered by "timeout".
// Unknown types and texts that do not parse are answered by "bad_command"
// on this thread.
//
// Message needs `bool Parse(const std::string&)` and a `type` member; Table
// is a RequestFuncs whose runners take (priority, operation, message,
// routing[, time-out operation, milliseconds]).
template <typename Message, typename Routing, typename Table>
class RequestParser {
public:
    static constexpr int kDeadlineMilliseconds = 30000;

    // deadlineMilliseconds: how long a normal-priority request may wait for
    // its runner (tests shorten it).
    explicit RequestParser(int deadlineMilliseconds = kDeadlineMilliseconds)
        : deadlineMilliseconds_(deadlineMilliseconds) {}
    RequestParser(const RequestParser&) = delete;
    RequestParser& operator=(const RequestParser&) = delete;

    // Stops and joins the parse thread; texts still queued are dropped.
    virtual ~RequestParser() {
        if (!thread_.joinable()) return;
        Stop();
        thread_.join();
    }

    // REQUIRES: table outlives the parse thread.
    void Start(const Table& table) {
        if (thread_.joinable()) return;
        thread_ = boost::thread([this, &table] { ParseAndRun(table); });
    }

    // A line of standard input: parsed and executed, never answered (it has
    // no routing frames).
    void PushLine(std::string& line) { Append(Queued{Routing(), std::move(line), false}); }

    // A request received over ZeroMQ, with its routing frames.
    void Push(const Routing& routing, const std::string& text) {
        Append(Queued{routing, text, false});
    }

    // The parse thread ends after the texts queued before this call. The
    // stop marker is internal: no received text can stop the parser.
    virtual void Stop() {
        if (!thread_.joinable()) return;
        Append(Queued{Routing(), std::string(), true});
    }

    // After Stop: waits for the parse thread, which only parses and queues,
    // and joins it, so nothing is dispatched or answered from it afterwards.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Queued {
        Routing routing;
        std::string text;
        bool stop = false;
    };

    void Append(Queued&& queued) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(queued));
        }
        condition_.notify_one();
    }

    // Takes the next text; false when it is no message. Throws
    // std::range_error for text that is not UTF-8.
    bool Pop(Message& message, Routing& routing, bool& exit) {
        Queued queued;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            condition_.wait(lock, [this] { return !queue_.empty(); });
            queued = std::move(queue_.front());
            queue_.pop_front();
        }
        routing = std::move(queued.routing);
        if (queued.stop) {
            exit = true;
            return true;
        }
        // Only checked: the text comes back from a wide round trip unchanged
        // but for a sequence cut short at its end.
        queued.text.resize(StrictUtf8Length(queued.text));
        return message.Parse(queued.text);
    }

    void ParseAndRun(const Table& table) {
        const auto* badCommand = table.Find("bad_command");
        const auto* timeout = table.Find("timeout");
        const auto timeoutOperation = timeout ? timeout->operation : decltype(timeout->operation)();
        for (;;) {
            try {
                Message message;
                Routing routing;
                bool exit = false;
                const bool parsed = Pop(message, routing, exit);
                if (exit) return;
                // The empty operation of "exit" is no command a peer may run.
                const auto* entry = parsed ? table.Find(message.type) : nullptr;
                if (entry && entry->operation && entry->runner) {
                    Dispatch(*entry, std::move(message), std::move(routing), timeoutOperation);
                    continue;
                }
                const std::string type = message.type;
                if (badCommand && badCommand->operation) {
                    badCommand->operation(std::move(message), std::move(routing));
                }
                ZLOG("error: bad request ", type);
            } catch (...) {
                ZLOG_CURRENT_EXCEPTION();
            }
        }
    }

    template <typename Entry, typename Handler>
    void Dispatch(const Entry& entry, Message&& message, Routing&& routing,
                  const Handler& timeoutOperation) {
        constexpr int kHigh = 255;
        if (entry.priority == kHigh) {
            entry.runner->Push(kHigh, entry.operation, std::move(message), std::move(routing));
        } else {
            entry.runner->PushTimed(0, entry.operation, std::move(message), std::move(routing),
                                    timeoutOperation, deadlineMilliseconds_);
        }
    }

    const int deadlineMilliseconds_;
    std::mutex mutex_;  // guards queue_
    std::condition_variable condition_;
    std::deque<Queued> queue_;
    boost::thread thread_;
};

}  // namespace Verrin
