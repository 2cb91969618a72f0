#pragma once

#include <picojson.h>

#include <boost/thread/thread.hpp>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/JoinThread.h"
#include "support/Logger.h"

namespace Verrin {

// An outbound queue with one worker thread: any thread pushes JSON values,
// the worker hands them, serialised, to the text handler one at a time in
// the order pushed, so a slow send never holds up a producer. T is the tag
// that travels with each item (the topic of an event, the routing record of
// a reply). An item whose handler throws is logged (under "DoWrite", as
// every failure of the worker's loop is) and dropped; the items
// behind it are still handled, in order.
//
// The worker is owned by the console: Start starts it, End stops and joins
// it. A subclass that overrides OnText or OnBinary calls End in its own
// destructor. Not copyable.
//
// Lock order: the queue mutex is a leaf; handlers run without it.
template <typename T>
class Console {
public:
    using TextHandler = std::function<void(std::string&&, T&&)>;
    using BinaryHandler = std::function<void(std::vector<char>&&, T&&)>;
    using ExitHandler = std::function<void()>;

    // Texts reserved in the text queue, never handed to the text handler. A
    // serialised JSON value never equals either.
    static constexpr char kEndMarker[] = "__END__";
    static constexpr char kBinaryMarker[] = "__BinaryData__";

    // Handlers that are not set are skipped. No worker runs yet.
    Console(TextHandler onText, BinaryHandler onBinary, ExitHandler onExit)
        : textHandler_(std::move(onText)),
          binaryHandler_(std::move(onBinary)),
          exitHandler_(std::move(onExit)) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Ends and joins a worker that still runs; items still queued are
    // dropped unhandled.
    virtual ~Console() {
        if (!worker_.joinable()) return;
        try {
            End();
        } catch (const std::exception& e) {
            ZLOG("error: ", e.what());
        } catch (...) {
            ZLOG("unknown error occurred.");
        }
    }

    // Queues value, serialised compactly, with a copy of tag (the first form)
    // or tag itself (the second). Never throws: a failure is logged and the
    // item is not queued. Safe on any thread.
    void PushLine_impl(const T& tag, const picojson::value& value) {
        try {
            // Serialised before the lock: the worker and other producers
            // never wait for it.
            std::string text = value.serialize();
            std::lock_guard<std::mutex> lock(mutex_);
            text_.emplace_back(std::move(text), tag);
        } catch (const std::exception& e) {
            ZLOG("error: ", e.what());
            return;
        } catch (...) {
            ZLOG("unknown error occurred.");
            return;
        }
        wake_.notify_one();
    }
    void PushLine_impl(T&& tag, const picojson::value& value) {
        try {
            std::string text = value.serialize();
            std::lock_guard<std::mutex> lock(mutex_);
            text_.emplace_back(std::move(text), std::move(tag));
        } catch (const std::exception& e) {
            ZLOG("error: ", e.what());
            return;
        } catch (...) {
            ZLOG("unknown error occurred.");
            return;
        }
        wake_.notify_one();
    }

    // Starts the worker unless it runs. REQUIRES: called by the console's
    // owner, not concurrently with End.
    virtual void Start() {
        if (worker_.joinable()) return;
        worker_ = boost::thread([this] { DoWrite(); });
    }

    // Drops the items still waiting, tells the worker to stop after the
    // batch it holds, waits for it to end and only then calls the exit
    // handler (which closes the sockets the worker sent on). Items pushed
    // after End are handled only when the worker had not yet taken its last
    // batch. An exception from the exit handler reaches the caller.
    // REQUIRES: not called on the worker thread.
    virtual void End() {
        if (worker_.joinable()) {
            try {
                std::unique_lock<std::mutex> lock(mutex_);
                text_.clear();
                stop_ = true;
                text_.emplace_back(kEndMarker, T());
            } catch (const std::exception& e) {
                ZLOG("error: ", e.what());
            } catch (...) {
                ZLOG("unknown error occurred.");
            }
            wake_.notify_one();
            // The sockets may not close under a send: wait as long as it
            // takes, with a log line now and then.
            while (!JoinThread(worker_, kJoinLogSeconds)) {
            }
        }
        if (exitHandler_) exitHandler_();
    }

    // True once End has dropped the waiting items and told the worker to
    // stop: from then on nothing pushed is handled after the worker's
    // current batch. Safe on any thread.
    bool Ending() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return stop_;
    }

protected:
    using TextItem = std::pair<std::string, T>;
    using BinaryItem = std::pair<std::vector<char>, T>;

    // The worker's loop: takes everything queued under one lock, handles it
    // without the lock, until the end marker or the stop.
    virtual void DoWrite() {
        std::deque<TextItem> batch;
        bool stop = false;
        while (!stop) {
            RunWorkerStep([&] {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return !text_.empty() || stop_; });
                batch.swap(text_);
                stop = stop_;
            });
            while (!batch.empty()) {
                TextItem item = std::move(batch.front());
                batch.pop_front();
                RunWorkerStep([&] { stop = Handle(std::move(item)) || stop; });
            }
        }
    }

    virtual void OnText(TextItem&& item) {
        if (textHandler_) textHandler_(std::move(item.first), std::move(item.second));
    }
    virtual void OnBinary(BinaryItem&& item) {
        if (binaryHandler_) binaryHandler_(std::move(item.first), std::move(item.second));
    }

private:
    // Hands one item on; true for the end marker.
    bool Handle(TextItem&& item) {
        if (item.first == kEndMarker) return true;
        if (item.first == kBinaryMarker) {
            HandleBinaryItems();
        } else {
            OnText(std::move(item));
        }
        return false;
    }

    // Nothing in the agent queues binary items; the queue is kept under the
    // queue mutex all the same.
    void HandleBinaryItems() {
        std::deque<BinaryItem> items;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            items.swap(binary_);
        }
        while (!items.empty()) {
            BinaryItem item = std::move(items.front());
            items.pop_front();
            RunWorkerStep([&] { OnBinary(std::move(item)); });
        }
    }

    // Runs one step of the worker's loop. Whatever it throws is logged under
    // the loop's name, which is what readers of the log look for, whichever
    // function the step runs in; the loop goes on.
    template <typename Step>
    static void RunWorkerStep(Step&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            ZLOG_AS(kWorkerLogName, "error: ", e.what());
        } catch (...) {
            ZLOG_AS(kWorkerLogName, "unknown error occurred.");
        }
    }

    static constexpr char kWorkerLogName[] = "DoWrite";
    static constexpr int kJoinLogSeconds = 10;

    TextHandler textHandler_;
    BinaryHandler binaryHandler_;
    ExitHandler exitHandler_;
    mutable std::mutex mutex_;  // guards text_, binary_ and stop_; a leaf lock
    std::deque<TextItem> text_;
    std::deque<BinaryItem> binary_;
    bool stop_ = false;
    std::condition_variable wake_;
    boost::thread worker_;  // started by Start, joined by End
};

}  // namespace Verrin
