/*
 * Tests a request's way from text to answer. RequestParser parses the text, looks the type up in a
 * RequestFuncs table and queues the request on the RequestRunner named there; the runner's thread
 * runs the handler, unless a deadline passes first and the timeout handler answers. Handlers write
 * to a Journal, and the tests wait for its entries rather than for a time where they can. A Gate
 * holds a runner inside one operation while more is queued behind it. Handlers keep references to
 * the Journal, so it is declared before the runners and outlives them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/filesystem.hpp>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "agent/Guarded.h"
#include "agent/RequestFuncs.h"
#include "agent/RequestParser.h"
#include "agent/RequestRunner.h"
#include "support/ImplementationError.h"
#include "support/Logger.h"
#include "tests/common/Scratch.h"
#include "tests/support/ScratchLog.h"

namespace {

// A message whose text "T:<type>:<id>" parses; anything else does not.
struct TestMessage {
    std::string type;
    std::string id;
    // "T:Normal:1" gives type "Normal" and id "1". On failure both fields stay as they were, which
    // for a new message means empty.
    bool Parse(const std::string& text) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        if (text.rfind("T:", 0) != 0) return false;
        // The search starts behind the prefix: in "T:Normal:1" it finds index 8, and 8 - 2 = 6
        // characters make the type. Without a second colon, the count is so large that the type
        // takes all the rest and the id is empty.
        const auto colon = text.find(':', 2);
        type = text.substr(2, colon - 2);
        id = colon == std::string::npos ? "" : text.substr(colon + 1);
        return true;
    }
};

struct TestRouting {
    // Stays empty for a request pushed as a plain line; its journal entry then has no "@" part.
    std::string frame;
};

using Runner = Verrin::RequestRunner<TestMessage, TestRouting>;
using Handler = Runner::Handler;
using Table = Verrin::RequestFuncs<Runner, Handler>;
using Parser = Verrin::RequestParser<TestMessage, TestRouting, Table>;

// What the operations saw, in order: "<op>:<id>[@frame]".
class Journal {
public:
    void Add(const std::string& entry) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.push_back(entry);
        }
        // Notified after the lock is released, so a woken waiter doesn't run straight into a mutex
        // still held.
        changed_.notify_all();
    }
    // Waits (generously) until n entries are there; the result is checked by
    // the caller, never the time it took.
    std::vector<std::string> WaitFor(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        // When the time runs out, the entries present are returned all the same, so the caller's
        // comparison fails and shows them. There may also be more than n.
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return entries_.size() >= n; });
        return entries_;
    }
    // Doesn't wait, so it suits the end of a test, when the runner has been joined or destroyed
    // and adds nothing more.
    std::vector<std::string> Now() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

// The name is copied but the journal is referred to, so the journal must outlive the handler. Name
// "op", id "late" and frame "peer" give "op:late@peer"; without a frame it is "op:late".
Handler Recorder(Journal& journal, const std::string& name) {
    return [&journal, name](TestMessage&& m, TestRouting&& r) {
        journal.Add(name + ":" + m.id + (r.frame.empty() ? "" : "@" + r.frame));
        return PIOErr::OK;
    };
}

// Holds the runner inside an operation until released.
class Gate {
public:
    Handler Blocker(Journal& journal) {
        return [this, &journal](TestMessage&& m, TestRouting&&) {
            // Written before the wait, so a test that sees this entry knows that the runner is
            // inside the operation. The frame is left out here, unlike in Recorder.
            journal.Add("block:" + m.id);
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate lets the handler pass at once if the gate was opened before it got
            // here; nothing closes the gate again.
            cv_.wait(lock, [this] { return open_; });
            return PIOErr::OK;
        };
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// The type has no effect here, since the runner tests pass the handler directly and no table is
// searched.
TestMessage Msg(const std::string& id) { return TestMessage{"x", id}; }

TEST(RequestRunnerTest, HighQueueRunsBeforeTheNormalQueue) {
    Journal journal;
    Runner runner;
    // All is queued before Start, so the order depends on the queues alone. A timeout of 0 sets no
    // deadline: n1 is expected to run, not to time out.
    runner.PushTimed(0, Recorder(journal, "op"), Msg("n1"), {}, Recorder(journal, "timeout"), 0);
    runner.Push(0, Recorder(journal, "op"), Msg("n2"), {});
    runner.Push(255, Recorder(journal, "op"), Msg("h1"), {});
    // 0 and 255 select the normal and the high queue; 7 selects neither, and its request must
    // leave no entry.
    runner.Push(7, Recorder(journal, "op"), Msg("dropped"), {});
    runner.Start();
    EXPECT_EQ(journal.WaitFor(3), (std::vector<std::string>{"op:h1", "op:n1", "op:n2"}));
}

TEST(RequestRunnerTest, LateRequestIsAnsweredByTheTimeoutAndNeverRun) {
    Journal journal;
    Gate gate;
    Runner runner;
    runner.Start();
    runner.Push(255, gate.Blocker(journal), Msg("stall"), {});
    // The stall holds the runner before the deadline starts, however slowly
    // a loaded machine lets it start.
    journal.WaitFor(1);
    runner.PushTimed(0, Recorder(journal, "op"), Msg("late"), TestRouting{"peer"},
                     Recorder(journal, "timeout"), 50);
    // The gate is still closed, so the timeout answer can't depend on the runner's thread becoming
    // free. It gets the request's own routing, as "@peer" shows.
    EXPECT_EQ(journal.WaitFor(2), (std::vector<std::string>{"block:stall", "timeout:late@peer"}));
    gate.Open();
    runner.Push(255, Recorder(journal, "op"), Msg("after"), {});
    EXPECT_EQ(journal.WaitFor(3),
              (std::vector<std::string>{"block:stall", "timeout:late@peer", "op:after"}));
}

TEST(RequestRunnerTest, StartedRequestIsNeverAnsweredByTheTimeout) {
    Journal journal;
    Gate gate;
    Runner runner;
    runner.Start();
    // The idle runner starts the request well within its deadline, then the
    // request outlives the deadline while it runs.
    runner.PushTimed(0, gate.Blocker(journal), Msg("slow"), {}, Recorder(journal, "timeout"), 1000);
    journal.WaitFor(1);
    // Counted from the moment the operation was seen running, 1500 ms is past the 1000 ms deadline
    // with the operation still going on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    gate.Open();
    runner.Push(255, Recorder(journal, "op"), Msg("next"), {});
    EXPECT_EQ(journal.WaitFor(2), (std::vector<std::string>{"block:slow", "op:next"}));
}

TEST(RequestRunnerTest, StopRunsHighItemsQueuedBeforeItAndNothingElse) {
    Journal journal;
    Gate gate;
    {
        Runner runner;
        runner.Start();
        runner.Push(255, gate.Blocker(journal), Msg("stall"), {});
        journal.WaitFor(1);
        runner.Push(0, Recorder(journal, "op"), Msg("normal"), {});
        runner.Push(255, Recorder(journal, "op"), Msg("high"), {});
        // Stop takes its place behind "high" in the high queue: "high" still runs, while "normal"
        // is never reached because the high queue goes first.
        runner.Stop();
        runner.Push(255, Recorder(journal, "op"), Msg("afterStop"), {});
        // Opened inside the block, as the runner's thread is still waiting at the gate when the
        // runner is about to be destroyed.
        gate.Open();
    }
    EXPECT_EQ(journal.Now(), (std::vector<std::string>{"block:stall", "op:high"}));
}

// What the agent's shutdown relies on: a runner still inside an operation
// at the deadline is reported and left running; once it ends it is joined.
TEST(RequestRunnerTest, JoinAfterStopWaitsOnlyUntilTheDeadline) {
    Journal journal;
    Gate gate;
    Runner runner;
    runner.Start();
    runner.Push(255, gate.Blocker(journal), Msg("stall"), {});
    journal.WaitFor(1);
    runner.Stop();
    // A deadline of now makes this a mere query: the operation is still held, so the answer is
    // false.
    EXPECT_FALSE(runner.Join(boost::chrono::steady_clock::now()));
    gate.Open();
    // The 30 seconds are only an upper limit; Join returns as soon as the thread has ended.
    EXPECT_TRUE(runner.Join(boost::chrono::steady_clock::now() + boost::chrono::seconds(30)));
    // A joined runner takes no more work: this push leaves no entry, and a further Join succeeds
    // at once.
    runner.Push(255, Recorder(journal, "op"), Msg("afterJoin"), {});
    EXPECT_TRUE(runner.Join(boost::chrono::steady_clock::now()));
    EXPECT_EQ(journal.Now(), (std::vector<std::string>{"block:stall"}));
}

// At exit the runner is joined with a request still queued behind the stop:
// its deadline must not answer it later, while the process tears down what
// a reply goes through.
TEST(RequestRunnerTest, AJoinedRunnerNeverAnswersAQueuedRequestByItsDeadline) {
    Journal journal;
    Gate gate;
    Runner runner;
    runner.Start();
    runner.Push(255, gate.Blocker(journal), Msg("stall"), {});
    journal.WaitFor(1);
    // Due long after the join, however slowly a loaded machine gets there.
    runner.PushTimed(0, Recorder(journal, "op"), Msg("queued"), {}, Recorder(journal, "timeout"),
                     400);
    runner.Stop();
    gate.Open();
    // Everything below is about a joined runner, so the test ends here if the join fails.
    ASSERT_TRUE(runner.Join(boost::chrono::steady_clock::now() + boost::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // well past the deadline
    EXPECT_EQ(journal.Now(), (std::vector<std::string>{"block:stall"}));
}

TEST(RequestRunnerTest, StopBeforeStartQueuesNothing) {
    Journal journal;
    Runner runner;
    // Stopping a runner that isn't running must leave no stop mark behind, or the thread started
    // next would end before it ran "a".
    runner.Stop();
    runner.Start();
    runner.Push(255, Recorder(journal, "op"), Msg("a"), {});
    EXPECT_EQ(journal.WaitFor(1), (std::vector<std::string>{"op:a"}));
}

TEST(RequestRunnerTest, ThrowingOperationDoesNotStopTheRunner) {
    Journal journal;
    Runner runner;
    runner.Start();
    // A long is no std::exception, so this needs a catch of everything, while the next push covers
    // the standard kind. The return type is spelled out because a body that only throws would be
    // deduced as void.
    runner.Push(255, [](TestMessage&&, TestRouting&&) -> PIOErr { throw 42L; }, Msg("a"), {});
    runner.Push(255, [](TestMessage&&, TestRouting&&) -> PIOErr { throw std::runtime_error("x"); },
                Msg("b"), {});
    runner.Push(255, Recorder(journal, "op"), Msg("c"), {});
    // The throwing operations write nothing, so "c" as the first entry shows that the thread
    // survived both.
    EXPECT_EQ(journal.WaitFor(1), (std::vector<std::string>{"op:c"}));
}

// A handler of the agent's shape: its operation runs guarded, then it
// answers once with the result.
Handler Answering(Journal& journal, std::function<PIOErr()> operation) {
    return [&journal, operation](TestMessage&& m, TestRouting&&) {
        // Guarded turns an exception into a result code, so the line that writes the answer is
        // reached after a fault too.
        const PIOErr result = Verrin::Guarded(operation);
        journal.Add("answer:" + m.id + "=" + std::to_string(static_cast<int>(result)));
        return result;
    };
}

// The three arguments reappear in the log as "Parameter not found (GetObj:186)".
PIOErr MissingField() { throw zelko::implementation_error("Parameter not found", "GetObj", 186); }

TEST(RequestRunnerTest, ProgramFaultInAnOperationIsAnsweredFatalOnce) {
    testutil::ScratchLog log;
    Journal journal;
    {
        Runner runner;
        runner.Start();
        // 30000 ms is far longer than the test should take, so the timeout handler has no share in
        // the answers.
        runner.PushTimed(0, Answering(journal, MissingField), Msg("fault"), {},
                         Recorder(journal, "timeout"), 30000);
        runner.PushTimed(0, Answering(journal, [] { return PIOErr::OK; }), Msg("next"), {},
                         Recorder(journal, "timeout"), 30000);
        journal.WaitFor(2);
    }
    // Read after the runner is gone, so a second answer to the same request would have shown up.
    EXPECT_EQ(journal.Now(), (std::vector<std::string>{"answer:fault=-100000", "answer:next=0"}));
    EXPECT_EQ(log.MessagesOf("Guarded"),
              std::vector<std::string>{"error: program fault: Parameter not found (GetObj:186)"});
}

TEST(RequestRunnerTest, FaultEscapingAHandlerIsLoggedAsSuchAndTheRunnerGoesOn) {
    testutil::ScratchLog log;
    Journal journal;
    {
        Runner runner;
        runner.Start();
        // Without Guarded the exception reaches the runner itself: it is logged under "Run"
        // instead of "Guarded", and the request gets no entry.
        runner.Push(255, [](TestMessage&&, TestRouting&&) { return MissingField(); }, Msg("a"), {});
        runner.Push(255, Recorder(journal, "op"), Msg("b"), {});
        journal.WaitFor(1);
    }
    EXPECT_EQ(journal.Now(), std::vector<std::string>{"op:b"});
    EXPECT_EQ(log.MessagesOf("Run"),
              std::vector<std::string>{"error: program fault: Parameter not found (GetObj:186)"});
}

TEST(RequestRunnerConcurrencyTest, EveryRequestGetsExactlyOneAnswer) {
    Journal journal;
    constexpr int kRequests = 300;
    {
        Runner runner;
        runner.Start();
        // 1 + i % 4 runs through 1, 2, 3 and 4 ms and never gives 0, which would set no deadline
        // at all.
        for (int i = 0; i < kRequests; ++i) {
            // Deadlines of 0 to 4 ms race the runner taking the item.
            runner.PushTimed(0, Recorder(journal, "op"), Msg(std::to_string(i)), {},
                             Recorder(journal, "timeout"), 1 + i % 4);
        }
        // Must come before the runner is destroyed, since a stopping runner leaves normal requests
        // unrun.
        journal.WaitFor(kRequests);
    }
    std::map<std::string, int> answers;
    // The key is the id behind the colon, so "op:17" and "timeout:17" both count for 17. A request
    // answered twice gives a count of 2; one never answered makes the map too small.
    for (const auto& e : journal.Now()) ++answers[e.substr(e.find(':') + 1)];
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kRequests));
    for (const auto& [id, count] : answers) EXPECT_EQ(count, 1) << id;
}

TEST(RequestFuncsTest, FirstEntryOfADuplicateNameStays) {
    Journal journal;
    Runner runner;
    const Table table{{"A", {Recorder(journal, "first"), 0, &runner}},
                      {"A", {Recorder(journal, "second"), 255, &runner}}};
    ASSERT_NE(table.Find("A"), nullptr);
    // The priority tells the entries apart: 0 belongs to the first, 255 to the second. The next
    // check shows that names are case-sensitive.
    EXPECT_EQ(table.Find("A")->priority, 0);
    EXPECT_EQ(table.Find("a"), nullptr);
}

class RequestParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        zelko::Logger::GetInstance().Open(base_);
        first_.Start();
        second_.Start();
    }
    // Reads the whole file anew each time, so it includes whatever was logged up to the call.
    std::string Log() {
        std::ifstream in(base_ + ".log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    const std::string base_ = testutil::MakeScratchDirectory("verrin-parser") + "/day";
    Journal journal_;
    Runner first_;
    Runner second_;
    // The entries point to the runners above. "exit" has an empty handler and is answered as a bad
    // command; "bad_command" and "timeout" supply the handlers for those two kinds of answer.
    Table table_{{"exit", {Handler(), 255, &first_}},
                 {"Normal", {Recorder(journal_, "normal"), 0, &first_}},
                 {"Urgent", {Recorder(journal_, "urgent"), 255, &first_}},
                 {"Status", {Recorder(journal_, "status"), 0, &second_}},
                 {"bad_command", {Recorder(journal_, "bad"), 255, &first_}},
                 {"timeout", {Recorder(journal_, "timeout"), 255, &first_}}};
};

TEST_F(RequestParserTest, DispatchesKnownTypesAndAnswersTheRestAsBadCommands) {
    Parser parser;
    parser.Start(table_);
    std::string line = "T:Normal:1";
    parser.PushLine(line);
    parser.Push(TestRouting{"peer"}, "T:Status:2");
    parser.Push(TestRouting{"peer"}, "T:Unknown:3");
    parser.Push(TestRouting{"peer"}, "not a message");
    // Neither the text "exit" nor a request of type "exit" stops anything.
    parser.Push(TestRouting{"peer"}, "exit");
    parser.Push(TestRouting{"peer"}, "T:exit:4");
    parser.Push(TestRouting{"peer"}, "T:Urgent:5");
    // Seven texts go in and seven answers come out, one for each.
    const auto seen = journal_.WaitFor(7);
    // Two runners and two queues leave the order open, so it is ignored; a multiset still counts
    // "bad:@peer" twice.
    const std::multiset<std::string> got(seen.begin(), seen.end());
    const std::multiset<std::string> want{"normal:1",  "status:2@peer", "bad:3@peer",   "bad:@peer",
                                          "bad:@peer", "bad:4@peer",    "urgent:5@peer"};
    EXPECT_EQ(got, want);
    parser.Stop();
    const std::string log = Log();
    EXPECT_NE(log.find("\terror: bad request Unknown\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\terror: bad request exit\n"), std::string::npos) << log;
    // A text that doesn't parse has an empty type, so nothing follows the space in this log line.
    EXPECT_NE(log.find("\terror: bad request \n"), std::string::npos) << log;
}

TEST_F(RequestParserTest, TextThatIsNotUtf8IsLoggedAndDropped) {
    Parser parser;
    parser.Start(table_);
    // The byte 0xff occurs nowhere in valid UTF-8. The text gets no bad-command answer either: the
    // first entry in the journal is that of the next request.
    parser.Push(TestRouting{"peer"}, "T:Urgent:\xff");
    parser.Push(TestRouting{"peer"}, "T:Urgent:ok");
    EXPECT_EQ(journal_.WaitFor(1), (std::vector<std::string>{"urgent:ok@peer"}));
    EXPECT_NE(Log().find("ParseAndRun:"), std::string::npos);
    EXPECT_NE(Log().find("\terror: wstring_convert::from_bytes\n"), std::string::npos) << Log();
}

TEST_F(RequestParserTest, NormalRequestsBehindAStalledRunnerTimeOut) {
    Gate gate;
    // Gives normal requests 50 ms to be started. The high-priority stall isn't subject to it and
    // has only its "block" entry.
    Parser parser(50);
    const Table table{{"Stall", {gate.Blocker(journal_), 255, &first_}},
                      {"Normal", {Recorder(journal_, "normal"), 0, &first_}},
                      {"bad_command", {Recorder(journal_, "bad"), 255, &first_}},
                      {"timeout", {Recorder(journal_, "timeout"), 255, &first_}}};
    parser.Start(table);
    parser.Push(TestRouting{"p"}, "T:Stall:0");
    // The stall holds the runner before the others are queued, however
    // slowly a loaded machine lets it start.
    journal_.WaitFor(1);
    parser.Push(TestRouting{"p"}, "T:Normal:1");
    parser.Push(TestRouting{"p"}, "T:Normal:2");
    // Taken before the gate opens, so both timeouts were answered while the runner was still held.
    const auto seen = journal_.WaitFor(3);
    gate.Open();
    EXPECT_EQ(seen[0], "block:0");
    // Only the first entry has a fixed place; the two timeouts may come in either order.
    const std::multiset<std::string> late(seen.begin() + 1, seen.end());
    EXPECT_EQ(late, (std::multiset<std::string>{"timeout:1@p", "timeout:2@p"}));
    parser.Stop();
    std::string line = "T:Normal:3";
    Parser second;
    second.Start(table);
    second.PushLine(line);
    // If a timed-out request were still run, its entry would take the fourth place ahead of
    // "normal:3".
    EXPECT_EQ(journal_.WaitFor(4).back(), "normal:3");
    EXPECT_NE(Log().find("\tque pop timeout.\n"), std::string::npos);
    EXPECT_NE(Log().find("\tcheck_and_run_timeout:"), std::string::npos);
}

}  // namespace
