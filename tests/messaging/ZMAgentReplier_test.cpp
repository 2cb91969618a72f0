/*
 * Exercises the static replier, which sends a reply with its routing frames and blocks until the
 * peer answers or the time-out passes. Since Reply blocks, the tests run it on a second thread
 * while the test's own thread plays the peer. The peer's counts of accepted and dropped
 * connections show what happens to the pooled sockets: an answered one is used again, and an
 * unanswered one is dropped. Quit closes the pool between tests.
 */
#include "messaging/ZMAgentReplier.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include "tests/messaging/ZMQTestPeer.h"

namespace {

using testpeer::Frames;

using testpeer::kAgent;
using testpeer::kWaitMs;
// Replies that are meant to be answered may wait long on a loaded machine.
constexpr ZMQ_TIMEOUT kPatient{kWaitMs, 0};

class ZMAgentReplierTest : public ::testing::Test {
protected:
    // The pool is static and would outlive the test. Closing it here, while peer_ still exists,
    // lets the next test count connections from zero.
    void TearDown() override { ZMAgentReplier::Quit(); }

    // Sends one reply on a thread of its own while the peer plays `answer`;
    // a reply left unanswered passes the agent's short time-out itself.
    ZMQ_RESULT ReplyWhile(const std::string& payload, const ZMRequestInfo& info,
                          const std::function<void()>& answer, ZMQ_TIMEOUT timeout = kPatient) {
        ZMQ_RESULT result = ZMQ_RESULT::NotDone;
        // The thread writes result through a reference, so it may be read only after the join
        // below.
        boost::thread sender([&] { result = ZMAgentReplier::Reply(payload, info, timeout); });
        answer();
        sender.join();
        return result;
    }

    // Receives one reply and answers it with `answer` frames after the routing.
    Frames ReceiveAndAnswer(const Frames& answer) {
        Frames reply = peer_.replies.Receive(kWaitMs);
        // A receive that timed out gives no frames, and reading reply[0] would then be out of
        // bounds. The empty frames are returned for the test to compare.
        if (reply.size() >= 2) {
            Frames frames{reply[0], ""};
            frames.insert(frames.end(), answer.begin(), answer.end());
            peer_.replies.Send(frames);
        }
        return reply;
    }

    testpeer::ManagementPeer peer_;
    const ZMRequestInfo info_{kAgent, "env-1", "env-2"};
};

TEST_F(ZMAgentReplierTest, RequestsWithoutRoutingAreNotAnswered) {
    // An empty identity or an empty first envelope is enough to refuse the reply, and the default
    // record is refused as well.
    for (const ZMRequestInfo& info : {ZMRequestInfo(), ZMRequestInfo(kAgent, "", "env-2"),
                                      ZMRequestInfo("", "env-1", "env-2")}) {
        EXPECT_EQ(ZMAgentReplier::Reply(std::string("{}"), info), ZMQ_RESULT::NoRoute);
    }
    EXPECT_TRUE(peer_.replies.Receive(200).empty());
    // The refusal comes before any socket is connected.
    EXPECT_EQ(peer_.replies.Accepted(), 0);
}

TEST_F(ZMAgentReplierTest, AnsweredRepliesShareOnePooledSocket) {
    for (int i = 0; i < 3; ++i) {
        Frames reply;
        const std::string payload = "{\"n\":" + std::to_string(i) + "}";
        EXPECT_EQ(ReplyWhile(payload, info_,
                             [&] {
                                 reply = ReceiveAndAnswer({"a", "b", "c"});
                             }),
                  ZMQ_RESULT::Done);
        EXPECT_EQ(reply, (Frames{kAgent, "", "env-1", "env-2", payload}));
    }
    // Three replies over one accepted connection show that the socket went back to the pool after
    // each answer.
    EXPECT_EQ(peer_.replies.Accepted(), 1);
}

TEST_F(ZMAgentReplierTest, AnAnswerOfAnyShapeIsReadWhole) {
    // An answer of one frame or of five counts as well as the usual three. Each must be read to
    // its end, because the same socket carries the next reply, as the single connection at the end
    // confirms.
    EXPECT_EQ(ReplyWhile("1", info_, [&] { ReceiveAndAnswer({"only"}); }), ZMQ_RESULT::Done);
    EXPECT_EQ(ReplyWhile("2", info_,
                         [&] {
                             ReceiveAndAnswer({"a", "b", "c", "d", "e"});
                         }),
              ZMQ_RESULT::Done);
    Frames third;
    EXPECT_EQ(ReplyWhile("3", info_,
                         [&] {
                             third = ReceiveAndAnswer({"a", "b", "c"});
                         }),
              ZMQ_RESULT::Done);
    EXPECT_EQ(testpeer::Last(third), "3");
    EXPECT_EQ(peer_.replies.Accepted(), 1);
}

TEST_F(ZMAgentReplierTest, AnUnansweredReplyDropsItsSocket) {
    Frames first;
    // Uses the short kReplyTimeout because no answer will come; kPatient would only hold up the
    // test.
    EXPECT_EQ(ReplyWhile(
                  "late", info_, [&] { first = peer_.replies.Receive(kWaitMs); }, kReplyTimeout),
              ZMQ_RESULT::NoAnswer);
    EXPECT_EQ(testpeer::Last(first), "late");
    // With the socket gone, a late answer to this reply can't be taken for the answer to the next
    // one.
    EXPECT_TRUE(peer_.replies.WaitDisconnected(1, kWaitMs));

    // The next reply comes on a new connection and is served.
    Frames second;
    EXPECT_EQ(ReplyWhile("next", info_,
                         [&] {
                             second = ReceiveAndAnswer({"x", "y", "z"});
                         }),
              ZMQ_RESULT::Done);
    EXPECT_EQ(testpeer::Last(second), "next");
    EXPECT_EQ(peer_.replies.Accepted(), 2);
}

TEST_F(ZMAgentReplierTest, TheRepeatLimitResendsOnFreshSockets) {
    // A dropped socket loses what it has not sent yet: each copy's wait for
    // an answer is long enough for a loaded machine to carry it out first.
    constexpr ZMQ_TIMEOUT kOneRepeat{1000, 1};
    Frames first, second;
    // A repeat limit of 1 means two copies in all, each waiting up to 1000 ms, so the peer sees
    // "again" twice before the call gives NoAnswer.
    EXPECT_EQ(ReplyWhile("again", info_,
                         [&] {
                             first = peer_.replies.Receive(kWaitMs);
                             second = peer_.replies.Receive(kWaitMs);
                         },
                         kOneRepeat),
              ZMQ_RESULT::NoAnswer);
    EXPECT_EQ(testpeer::Last(first), "again");
    EXPECT_EQ(testpeer::Last(second), "again");
    // Two disconnects, since each copy went out on a socket of its own that was dropped
    // unanswered.
    EXPECT_TRUE(peer_.replies.WaitDisconnected(2, kWaitMs));
}

TEST_F(ZMAgentReplierTest, QuitClosesThePooledSockets) {
    EXPECT_EQ(ReplyWhile("1", info_, [&] { ReceiveAndAnswer({"a", "b", "c"}); }), ZMQ_RESULT::Done);
    // Quit is not final for the replier: the next Reply opens a new socket, which makes the second
    // accepted connection.
    ZMAgentReplier::Quit();
    EXPECT_TRUE(peer_.replies.WaitDisconnected(1, kWaitMs));
    EXPECT_EQ(ReplyWhile("2", info_, [&] { ReceiveAndAnswer({"a", "b", "c"}); }), ZMQ_RESULT::Done);
    EXPECT_EQ(peer_.replies.Accepted(), 2);
}

TEST_F(ZMAgentReplierTest, BytePayloadsTravelAsTheyAre) {
    // The zero byte would end a C string and 0xFF is not valid UTF-8, so any handling as text
    // would change the payload.
    const std::vector<char> bytes{'\0', 'b', '\xff'};
    Frames reply;
    ZMQ_RESULT result = ZMQ_RESULT::NotDone;
    // ReplyWhile takes only string payloads, so the byte vector overload gets its own sender
    // thread here.
    boost::thread sender([&] { result = ZMAgentReplier::Reply(bytes, info_, kPatient); });
    reply = ReceiveAndAnswer({"a", "b", "c"});
    sender.join();
    EXPECT_EQ(result, ZMQ_RESULT::Done);
    EXPECT_EQ(testpeer::Last(reply), std::string(bytes.begin(), bytes.end()));
}

}  // namespace
