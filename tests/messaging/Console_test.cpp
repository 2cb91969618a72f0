/*
 * Runs Verrin::Console with lambdas as its handlers and checks which pushed items reach them, in
 * what order, and when the exit handler follows. The console's worker calls the text handler,
 * which writes into a Recorder, while the test thread pushes items, blocks in WaitCount until
 * enough entries are there and then compares Entries. Where timing matters, a closed gate holds
 * the worker inside a handler until the test opens it. Recorders are declared before the console
 * whose lambdas refer to them, so they are destroyed after it.
 */
#include "messaging/Console.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ScratchLog.h"

namespace {

using Console = Verrin::Console<std::string>;
constexpr auto kWait = std::chrono::seconds(10);  // a bound for a hung test, never a measure

// What the handlers saw, in order, with a gate that holds the text handler.
class Recorder {
public:
    void Record(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(entry);
        changed_.notify_all();
    }
    // Waits for at least count entries, so a call made after they arrived returns at once; false
    // means kWait ran out. Surplus entries pass here and show up only when Entries is compared.
    bool WaitCount(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWait, [&] { return entries_.size() >= count; });
    }
    // Returns a copy taken under the lock, so a test can compare it while the worker goes on
    // recording.
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Has no time limit, unlike WaitCount: a test that closes the gate has to open it again before
    // the console can be joined.
    void WaitOpen() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;  // guards entries_ and open_
    // Serves both waits, for a count and for the gate, hence notify_all: each waiter tests its own
    // condition again.
    std::condition_variable changed_;
    std::vector<std::string> entries_;
    bool open_ = true;
};

// picojson keeps numbers as doubles and writes whole ones without a decimal point, so Number(2)
// reaches a handler as the text 2.
picojson::value Number(int n) { return picojson::value(static_cast<double>(n)); }

TEST(ConsoleTest, HandsItemsOnInOrderWithTheirTags) {
    Recorder seen;
    Console console([&](std::string&& text, std::string&& tag) { seen.Record(tag + ":" + text); },
                    nullptr, nullptr);
    console.Start();
    console.PushLine_impl(std::string("t1"), picojson::value("a"));
    // An lvalue this time, not a temporary. The handler takes its strings by rvalue, so the last
    // check shows that the caller's tag was not moved from.
    const std::string tag = "t2";
    console.PushLine_impl(tag, Number(2));
    ASSERT_TRUE(seen.WaitCount(2));
    EXPECT_EQ(seen.Entries(), (std::vector<std::string>{"t1:\"a\"", "t2:2"}));
    EXPECT_EQ(tag, "t2");
}

TEST(ConsoleTest, AFailedItemNeitherReordersNorStallsTheItemsBehindIt) {
    Recorder seen;
    Recorder gate;
    gate.Close();
    Console console(
        [&](std::string&& text, std::string&&) {
            if (text == "0") gate.WaitOpen();  // so 1..4 wait as one batch
            // Thrown before Record, so item 2 leaves no entry: the five pushes below give four
            // entries.
            if (text == "2") throw std::runtime_error("send failed");
            seen.Record(text);
        },
        nullptr, nullptr);
    console.Start();
    for (int i = 0; i < 5; ++i) console.PushLine_impl(std::string(), Number(i));
    gate.Open();
    ASSERT_TRUE(seen.WaitCount(4)) << "the items behind the failure wait for no further push";
    console.PushLine_impl(std::string(), Number(5));
    ASSERT_TRUE(seen.WaitCount(5));
    EXPECT_EQ(seen.Entries(), (std::vector<std::string>{"0", "1", "3", "4", "5"}));
}

TEST(ConsoleTest, AFailingHandlerIsLoggedUnderDoWrite) {
    testutil::ScratchLog log;
    Recorder seen;
    Console console(
        [&](std::string&& text, std::string&&) {
            if (text == "1") throw std::runtime_error("send failed");
            // Not a std::exception, so it has no what() to log and gets the fixed text, while item
            // 1 is logged with its message.
            if (text == "2") throw 42;
            seen.Record(text);
        },
        nullptr, nullptr);
    console.Start();
    for (int i = 0; i < 4; ++i) console.PushLine_impl(std::string(), Number(i));
    ASSERT_TRUE(seen.WaitCount(2));  // the lines come before the item behind them
    EXPECT_EQ(log.MessagesOf("DoWrite"),
              (std::vector<std::string>{"error: send failed", "unknown error occurred."}));
    console.End();
}

TEST(ConsoleTest, MarkerTextsInsideJsonAreOrdinaryItems) {
    Recorder seen;
    Console console([&](std::string&& text, std::string&&) { seen.Record(text); }, nullptr,
                    nullptr);
    console.Start();
    // Pushed as a JSON string, the marker is serialized with its quotes, so the handler gets a
    // text that differs from the bare marker.
    console.PushLine_impl(std::string(), picojson::value(Console::kEndMarker));
    console.PushLine_impl(std::string(), picojson::value(Console::kBinaryMarker));
    ASSERT_TRUE(seen.WaitCount(2));
    EXPECT_EQ(seen.Entries(), (std::vector<std::string>{"\"__END__\"", "\"__BinaryData__\""}));
}

TEST(ConsoleTest, EndWithoutAWorkerOnlyRunsTheExitHandler) {
    Recorder seen;
    Console console([&](std::string&&, std::string&&) { seen.Record("text"); }, nullptr,
                    [&] { seen.Record("exit"); });
    // Start was not called, so no thread takes this item, and End neither handles it nor waits for
    // it.
    console.PushLine_impl(std::string(), Number(1));
    console.End();
    EXPECT_EQ(seen.Entries(), (std::vector<std::string>{"exit"}));
}

// The exit handler closes the sockets the worker sends on: it must never run
// while an item is still being handled.
TEST(ConsoleConcurrencyTest, EndWaitsForTheItemInFlightThenDropsTheRest) {
    Recorder seen;
    Recorder gate;
    gate.Close();
    Console console(
        [&](std::string&& text, std::string&&) {
            // Recorded ahead of the gate, so one entry proves that item 1 is inside the handler
            // before item 2 is pushed.
            seen.Record("start " + text);
            gate.WaitOpen();
            seen.Record("done " + text);
        },
        nullptr, [&] { seen.Record("exit"); });
    console.Start();
    console.PushLine_impl(std::string(), Number(1));
    ASSERT_TRUE(seen.WaitCount(1));
    console.PushLine_impl(std::string(), Number(2));  // waits in the queue
    // End blocks until item 1 is done, and that needs gate.Open from this thread, so End runs on
    // another one.
    boost::thread stopper([&] { console.End(); });
    // The item in flight ends only once End has dropped the queue.
    while (!console.Ending()) boost::this_thread::yield();
    gate.Open();
    stopper.join();
    EXPECT_EQ(seen.Entries(), (std::vector<std::string>{"start 1", "done 1", "exit"}));

    // After the end: the worker is joined, so nothing can handle it.
    console.PushLine_impl(std::string(), Number(3));
    EXPECT_EQ(seen.Entries().size(), 3u);
}

TEST(ConsoleConcurrencyTest, ItemsFromManyThreadsKeepEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kItems = 500;
    Recorder seen;
    Console console([&](std::string&& text, std::string&& tag) { seen.Record(tag + " " + text); },
                    nullptr, nullptr);
    console.Start();
    std::vector<boost::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&console, t] {
            for (int i = 0; i < kItems; ++i) console.PushLine_impl(std::to_string(t), Number(i));
        });
    }
    for (auto& p : producers) p.join();
    ASSERT_TRUE(seen.WaitCount(kThreads * kItems));
    // next[t] is the item number due from thread t; threads may interleave freely. The entry "2
    // 17" passes only as the eighteenth from thread 2, so a lost, doubled or swapped item shows.
    std::vector<int> next(kThreads, 0);
    for (const std::string& entry : seen.Entries()) {
        const int t = std::stoi(entry.substr(0, entry.find(' ')));
        const int i = std::stoi(entry.substr(entry.find(' ') + 1));
        EXPECT_EQ(i, next[t]++) << entry;
    }
    console.End();
}

TEST(ConsoleConcurrencyTest, DestroyingARunningConsoleJoinsItsWorker) {
    Recorder seen;
    {
        Console console([&](std::string&& text, std::string&&) { seen.Record(text); }, nullptr,
                        [&] { seen.Record("exit"); });
        console.Start();
        console.PushLine_impl(std::string(), Number(1));
        // Waits inside the block, so the entry does not depend on what the destructor does with an
        // item still queued.
        ASSERT_TRUE(seen.WaitCount(1));
    }
    EXPECT_EQ(seen.Entries(), (std::vector<std::string>{"1", "exit"}));
}

}  // namespace
