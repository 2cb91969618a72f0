#include "support/JoinThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/chrono.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <chrono>
#include <future>
#include <string>

namespace {

// A worker that runs until told to stop and records that it ran to its end,
// which a cancelled thread never does.
class Worker {
public:
    Worker() : thread_([this] { Run(); }) {}
    ~Worker() {
        Stop();
        if (thread_.joinable()) thread_.join();
    }

    void Stop() {
        boost::lock_guard<boost::mutex> lock(mutex_);
        stop_ = true;
        wake_.notify_all();
    }
    bool Finished() const { return finished_; }
    boost::thread& Thread() { return thread_; }

private:
    void Run() {
        boost::unique_lock<boost::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stop_; });
        finished_ = true;
    }

    boost::mutex mutex_;  // guards stop_
    boost::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> finished_{false};
    boost::thread thread_;  // last: starts once the members above exist
};

using Clock = std::chrono::steady_clock;

TEST(JoinThreadConcurrencyTest, JoinsAThreadThatEndsInTime) {
    boost::thread thread([] { boost::this_thread::sleep_for(boost::chrono::milliseconds(50)); });
    EXPECT_TRUE(JoinThread(thread, 10));
    EXPECT_FALSE(thread.joinable());
}

TEST(JoinThreadConcurrencyTest, LeavesARunningThreadRunningAfterTheLimit) {
    Worker worker;
    const auto start = Clock::now();
    EXPECT_FALSE(JoinThread(worker.Thread(), 1));
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(worker.Thread().joinable());
    EXPECT_FALSE(worker.Finished());

    // Still alive and listening: it stops when asked and ends normally.
    worker.Stop();
    EXPECT_TRUE(JoinThread(worker.Thread(), 10));
    EXPECT_TRUE(worker.Finished());
    EXPECT_FALSE(worker.Thread().joinable());
}

TEST(JoinThreadConcurrencyTest, NoTimeMeansOneLook) {
    Worker worker;
    EXPECT_FALSE(JoinThread(worker.Thread(), 0));
    EXPECT_FALSE(JoinThread(worker.Thread(), -3));
    EXPECT_TRUE(worker.Thread().joinable());
}

TEST(JoinThreadConcurrencyTest, ReturnsAtOnceWhenNotJoinable) {
    boost::thread never;
    EXPECT_TRUE(JoinThread(never, 0));

    boost::thread joined([] {});
    joined.join();
    EXPECT_TRUE(JoinThread(joined, 0));

    boost::thread detached([] {});
    detached.detach();
    EXPECT_TRUE(JoinThread(detached, 0));
}

TEST(JoinThreadConcurrencyTest, JoiningItselfThrows) {
    std::promise<void> started;
    std::promise<std::string> outcome;
    boost::thread thread;
    auto go = started.get_future().share();
    thread = boost::thread([&thread, go, &outcome] {
        go.wait();
        std::string text = "no exception";
        try {
            JoinThread(thread, 1);
        } catch (const boost::thread_resource_error& e) {
            text = std::to_string(e.code().value()) + " " + e.what();
        }
        outcome.set_value(text);
    });
    started.set_value();
    // The thread reads its own handle until it sets the outcome; only then
    // may this thread touch the handle again.
    const std::string text = outcome.get_future().get();
    EXPECT_EQ(text.rfind("35 boost thread: trying joining itself", 0), 0u) << text;
    EXPECT_TRUE(JoinThread(thread, 10));
}

}  // namespace
