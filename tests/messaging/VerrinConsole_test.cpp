/*
 * Runs the console through its static Start, Stop and Release against a peer that plays the
 * management side. The fixture starts the console before each test and stops and releases it
 * afterwards, while the tests push replies through the replier and read them from the peer's reply
 * socket. Replies form a queue with one in flight at a time, and the next leaves only when the
 * peer has answered the last. Stop ends that queue without waiting for answers to the replies
 * still in it, and Release then empties the accessors.
 */
#include "messaging/VerrinConsole.h"

#include <gtest/gtest.h>
#include <zmq.h>

#include <string>
#include <vector>

#include "messaging/ZMAgentReplier.h"
#include "tests/messaging/ZMQTestPeer.h"
#include "tests/support/ScratchLog.h"

namespace {

using testpeer::Frames;
using testpeer::kWaitMs;
using Verrin::VerrinConsole;

class VerrinConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { VerrinConsole::Start("Agent::"); }
    void TearDown() override {
        VerrinConsole::Stop();
        VerrinConsole::Release();
    }

    void PushReply(const std::string& id, const ZMRequestInfo& info) {
        picojson::object reply;
        reply["id"] = picojson::value(id);
        VerrinConsole::GetReplier()->PushLine_impl(info, picojson::value(reply));
    }

    testutil::ScratchLog log_;  // made before SetUp's Start
    // Members are built before SetUp and destroyed after TearDown, so the peer is there for the
    // console's whole run.
    testpeer::ManagementPeer peer_;
};

std::string VersionLine() {
    int major = 0, minor = 0, patch = 0;
    zmq_version(&major, &minor, &patch);
    return "Verrin Current 0MQ version is " + std::to_string(major) + "." + std::to_string(minor) +
           "." + std::to_string(patch);
}

TEST_F(VerrinConsoleTest, StartingTwiceKeepsTheConsolesAndLogsTheVersionTwice) {
    const auto publisher = VerrinConsole::GetPublisher();
    const auto replier = VerrinConsole::GetReplier();
    ASSERT_TRUE(publisher && replier);
    EXPECT_EQ(log_.MessagesOf("Start"), std::vector<std::string>{VersionLine()});
    VerrinConsole::Start("Agent::");
    // The second Start must hand back the same objects; the extra version line is its only effect
    // checked here.
    EXPECT_EQ(VerrinConsole::GetPublisher(), publisher);
    EXPECT_EQ(VerrinConsole::GetReplier(), replier);
    EXPECT_EQ(log_.MessagesOf("Start"), (std::vector<std::string>{VersionLine(), VersionLine()}));
}

TEST_F(VerrinConsoleTest, RepliesLeaveOneAtATimeInTheOrderPushed) {
    const ZMRequestInfo info("agent", "e1", "e2");
    // All three are pushed before the first answer, so "b" and "c" have to wait in the queue.
    for (const char* id : {"a", "b", "c"}) PushReply(id, info);
    for (const char* id : {"a", "b", "c"}) {
        const Frames reply = peer_.replies.Receive(kWaitMs);
        ASSERT_EQ(reply.size(), 5u) << id;
        EXPECT_EQ(testpeer::Last(reply), std::string("{\"id\":\"") + id + "\"}");
        // The next reply waits for this answer.
        EXPECT_TRUE(peer_.replies.Receive(100).empty());
        // reply[0] is the identity frame the peer received, and sending it first routes the answer
        // back to that socket.
        peer_.replies.Send({reply[0], "", "x", "y", "z"});
    }
}

TEST_F(VerrinConsoleTest, ReleaseEmptiesTheConsoles) {
    VerrinConsole::Stop();
    VerrinConsole::Release();
    EXPECT_FALSE(VerrinConsole::GetPublisher());
    EXPECT_FALSE(VerrinConsole::GetReplier());
}

using VerrinConsoleConcurrencyTest = VerrinConsoleTest;

// The exit handler closes the reply socket the worker waits on: Stop must
// let the worker finish first.
TEST_F(VerrinConsoleConcurrencyTest, StopWaitsForTheReplyInFlight) {
    PushReply("unanswered", ZMRequestInfo("agent", "e1", "e2"));
    ASSERT_EQ(testpeer::Last(peer_.replies.Receive(kWaitMs)), R"({"id":"unanswered"})");
    PushReply("dropped", ZMRequestInfo("agent", "e1", "e2"));  // waits behind it
    VerrinConsole::Stop();
    // The socket closes although "unanswered" never got its answer.
    EXPECT_TRUE(peer_.replies.WaitDisconnected(1, kWaitMs));
    EXPECT_TRUE(peer_.replies.Receive(200).empty()) << "a waiting reply is dropped at stop";
}

}  // namespace
