#include "messaging/ZMAgentReceiver.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <boost/thread/thread.hpp>
#include <condition_variable>
#include <mutex>

#include "messaging/ZMQContext.h"
#include "tests/messaging/ZMQTestPeer.h"
#include "tests/support/ScratchLog.h"

namespace {

using testpeer::Frames;

using testpeer::kAgent;
const std::string kAck = "{ \"ack\": null }";
const std::string kReady = "server replier ready..";
using testpeer::kWaitMs;

struct Delivered {
    std::string identity, envelope1, envelope2, text;
};

// The routing record a single receive gives: the agent's identity and the
// envelope of the request it read (or of the last one before it).
void ExpectRouting(const ZMAgentReceiver::Received& received, const std::string& envelope1,
                   const std::string& envelope2) {
    EXPECT_EQ(FromZMQMessage(received.info.identity), kAgent);
    EXPECT_EQ(FromZMQMessage(received.info.envelope1), envelope1);
    EXPECT_EQ(FromZMQMessage(received.info.envelope2), envelope2);
}

// The receive loop on a thread of its own, the way the agent runs it.
class ZMAgentReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        receiver_.reset(new ZMAgentReceiver(ToZMQMessage(kAgent)));
        ASSERT_EQ(peer_.requests.Receive(kWaitMs), (Frames{kAgent, "", "", "", kReady}));
    }

    void TearDown() override {
        StopLoop();
        receiver_.reset();
    }

    void StartLoop(ZMQ_TIMEOUT timeout = {100, -1}) {
        loop_ = boost::thread([this, timeout] {
            result_ = receiver_->agent_request_receive(
                [this](const ZMRequestInfo& info, const std::string& text) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    delivered_.push_back({FromZMQMessage(info.identity),
                                          FromZMQMessage(info.envelope1),
                                          FromZMQMessage(info.envelope2), text});
                    changed_.notify_all();
                },
                timeout);
        });
    }

    ZMQ_RESULT StopLoop() {
        if (loop_.joinable()) {
            receiver_->Quit();
            loop_.join();
        }
        return result_;
    }

    // Sends one request and returns the acknowledgement's frames.
    Frames Request(const Frames& envelopeAndPayload) {
        Frames frames{kAgent, ""};
        frames.insert(frames.end(), envelopeAndPayload.begin(), envelopeAndPayload.end());
        peer_.requests.Send(frames);
        return peer_.requests.Receive(kWaitMs);
    }

    bool WaitDelivered(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                 [&] { return delivered_.size() >= count; });
    }

    std::vector<Delivered> DeliveredSoFar() {
        std::lock_guard<std::mutex> lock(mutex_);
        return delivered_;
    }

    testpeer::ManagementPeer peer_;
    std::unique_ptr<ZMAgentReceiver> receiver_;
    boost::thread loop_;
    std::atomic<ZMQ_RESULT> result_{ZMQ_RESULT::NotDone};
    std::mutex mutex_;  // guards delivered_
    std::condition_variable changed_;
    std::vector<Delivered> delivered_;
};

TEST_F(ZMAgentReceiverTest, AcknowledgesAndDeliversARequestWithItsRouting) {
    StartLoop();
    EXPECT_EQ(Request({"env-1", "env-2", R"({"request":{}})"}),
              (Frames{kAgent, "", "env-1", "env-2", kAck}));
    ASSERT_TRUE(WaitDelivered(1));
    const Delivered d = DeliveredSoFar()[0];
    EXPECT_EQ(d.identity, kAgent);
    EXPECT_EQ(d.envelope1, "env-1");
    EXPECT_EQ(d.envelope2, "env-2");
    EXPECT_EQ(d.text, R"({"request":{}})");
    EXPECT_EQ(kAck.size(), 15u);
    EXPECT_EQ(StopLoop(), ZMQ_RESULT::Quit);
}

TEST_F(ZMAgentReceiverTest, WrongFrameCountsAreDroppedAndIntakeGoesOn) {
    StartLoop();
    // Two or four frames: acknowledged with the first two, never delivered.
    EXPECT_EQ(Request({"e1", "payload"}), (Frames{kAgent, "", "e1", "payload", kAck}));
    EXPECT_EQ(Request({"a", "b", "c", "d"}), (Frames{kAgent, "", "a", "b", kAck}));
    // One frame holds no envelope: acknowledged with empty envelope frames.
    EXPECT_EQ(Request({"lonely"}), (Frames{kAgent, "", "", "", kAck}));

    EXPECT_EQ(Request({"g1", "g2", "good"}), (Frames{kAgent, "", "g1", "g2", kAck}));
    ASSERT_TRUE(WaitDelivered(1));
    const auto delivered = DeliveredSoFar();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].text, "good");
}

TEST_F(ZMAgentReceiverTest, ACallbackThatThrowsDoesNotEndIntake) {
    testutil::ScratchLog log;
    loop_ = boost::thread([this] {
        result_ = receiver_->agent_request_receive(
            [this](const ZMRequestInfo&, const std::string& text) {
                if (text == "bad") throw std::runtime_error("cannot handle");
                if (text == "odd") throw 7;
                std::lock_guard<std::mutex> lock(mutex_);
                delivered_.push_back({"", "", "", text});
                changed_.notify_all();
            },
            {100, -1});
    });
    EXPECT_EQ(testpeer::Last(Request({"1", "2", "bad"})), kAck);
    EXPECT_EQ(testpeer::Last(Request({"1", "2", "odd"})), kAck);
    EXPECT_EQ(testpeer::Last(Request({"1", "2", "good"})), kAck);
    ASSERT_TRUE(WaitDelivered(1));
    EXPECT_EQ(DeliveredSoFar()[0].text, "good");
    // Logged under the loop callers know, not the function that catches.
    EXPECT_EQ(log.MessagesOf("agent_request_receive"),
              (std::vector<std::string>{"error: cannot handle", "unknown error occurred."}));
    EXPECT_EQ(StopLoop(), ZMQ_RESULT::Quit);
}

TEST_F(ZMAgentReceiverTest, IdlePollsEndTheLoopAtTheRepeatLimit) {
    for (int limit : {0, 3}) {
        EXPECT_EQ(receiver_->agent_request_receive(nullptr, {10, limit}), ZMQ_RESULT::IdleLimit)
            << limit;
    }
    // The socket stays open: the next request is still served.
    StartLoop();
    EXPECT_EQ(testpeer::Last(Request({"x", "y", "z"})), kAck);
}

TEST_F(ZMAgentReceiverTest, QuitEndsTheLoopAndClosesTheSocket) {
    StartLoop({2500, -1});
    EXPECT_EQ(StopLoop(), ZMQ_RESULT::Quit);
    EXPECT_TRUE(peer_.requests.WaitDisconnected(1, kWaitMs));
    // Quit stays in force.
    EXPECT_EQ(receiver_->agent_request_receive(nullptr, {10, -1}), ZMQ_RESULT::Quit);
}

TEST_F(ZMAgentReceiverTest, ReceiveOnceReadsOneRequest) {
    peer_.requests.Send({kAgent, "", "o1", "o2", "once"});
    ZMAgentReceiver::Received received = receiver_->agent_request_receive_once();
    EXPECT_EQ(received.result, ZMQ_RESULT::Done);
    EXPECT_EQ(received.text, "once");
    ExpectRouting(received, "o1", "o2");
    EXPECT_EQ(peer_.requests.Receive(kWaitMs), (Frames{kAgent, "", "o1", "o2", kAck}));
}

// A read that fails with the socket in place (its receive reports EAGAIN)
// keeps the receiver as it is: no new socket, so the management program
// sees no second announcement, and the next request comes over the same
// connection.
TEST_F(ZMAgentReceiverTest, AFailedReceiveOnceKeepsTheRoutingAndRenewsNothing) {
    peer_.requests.Send({kAgent, "", "k1", "k2", "first"});
    ASSERT_EQ(receiver_->agent_request_receive_once().result, ZMQ_RESULT::Done);
    ASSERT_EQ(peer_.requests.Receive(kWaitMs), (Frames{kAgent, "", "k1", "k2", kAck}));

    testing_only::SetReceiveTimeoutForTesting(*receiver_, 50);
    const ZMAgentReceiver::Received received = receiver_->agent_request_receive_once();
    EXPECT_EQ(received.result, ZMQ_RESULT::NotDone);
    EXPECT_EQ(received.text, "");
    ExpectRouting(received, "k1", "k2");

    // Only a bound for a hung test: the request is on its way.
    testing_only::SetReceiveTimeoutForTesting(*receiver_, kWaitMs);
    peer_.requests.Send({kAgent, "", "n1", "n2", "next"});
    EXPECT_EQ(receiver_->agent_request_receive_once().text, "next");
    // A new socket would have sent its announcement before anything else,
    // over a new connection.
    EXPECT_EQ(peer_.requests.Receive(kWaitMs), (Frames{kAgent, "", "n1", "n2", kAck}));
    EXPECT_EQ(peer_.requests.Disconnected(), 0) << "the socket was renewed";
}

// Without a socket (the loop closed it) the single receive reads nothing,
// makes none, and gives the routing record as the loop left it.
TEST_F(ZMAgentReceiverTest, AReceiveOnceWithoutSocketGivesTheRoutingAndMakesNone) {
    StartLoop();
    EXPECT_EQ(testpeer::Last(Request({"k1", "k2", "first"})), kAck);
    ASSERT_TRUE(WaitDelivered(1));
    ASSERT_EQ(StopLoop(), ZMQ_RESULT::Quit);  // closes the socket
    ASSERT_TRUE(peer_.requests.WaitDisconnected(1, kWaitMs));

    const ZMAgentReceiver::Received received = receiver_->agent_request_receive_once();
    EXPECT_EQ(received.result, ZMQ_RESULT::NotDone);
    EXPECT_EQ(received.text, "");
    ExpectRouting(received, "k1", "k2");
    EXPECT_TRUE(peer_.requests.Receive(300).empty()) << "announced again";
}

TEST(ZMAgentReceiverSetUpTest, AFailureIsLoggedAndEndsTheLoopAtOnce) {
    testpeer::ManagementPeer peer;
    testutil::ScratchLog log;
    // An empty identity is refused as a routing id.
    ZMAgentReceiver receiver{zmq::message_t()};
    EXPECT_EQ(receiver.agent_request_receive(nullptr, {10, -1}), ZMQ_RESULT::Quit);
    // Once: the loop finds the socket made before the failure and makes none.
    EXPECT_EQ(log.MessagesOf("create_socket"),
              std::vector<std::string>{std::string("agent request receiver error: ") +
                                       zmq::error_t(EINVAL).what()});
}

// Counts the loop's polls, each of which finds nothing at once.
class PollCountingReceiver : public ZMAgentReceiver {
public:
    // quitAfter > 0: Quit at that poll, as another thread might.
    explicit PollCountingReceiver(int quitAfter = 0)
        : ZMAgentReceiver(ToZMQMessage(kAgent)), quitAfter_(quitAfter) {}
    int Polls() const { return polls_; }

private:
    int poll(int) override {
        if (++polls_ == quitAfter_) Quit();
        return 0;
    }
    short revents() const override { return 0; }

    const int quitAfter_;
    int polls_ = 0;
};

TEST(ZMAgentReceiverIdleTest, ARepeatLimitOfNEndsTheLoopAfterNPlusOneIdlePolls) {
    testpeer::ManagementPeer peer;
    for (int limit : {0, 1, 3}) {
        PollCountingReceiver receiver;
        EXPECT_EQ(receiver.agent_request_receive(nullptr, {10, limit}), ZMQ_RESULT::IdleLimit)
            << limit;
        EXPECT_EQ(receiver.Polls(), limit + 1) << limit;
    }
    // Without a limit only Quit ends it.
    PollCountingReceiver receiver(/*quitAfter=*/500);
    EXPECT_EQ(receiver.agent_request_receive(nullptr, {10, -1}), ZMQ_RESULT::Quit);
    EXPECT_EQ(receiver.Polls(), 500);
}

void IgnoreSignal(int) {}

// Signals that interrupt the receiver thread's waits must not end intake.
TEST_F(ZMAgentReceiverTest, InterruptedPollsAreRetried) {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;  // no SA_RESTART: waits fail with EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    StartLoop({2500, -1});
    std::atomic<bool> stop{false};
    const pthread_t target = loop_.native_handle();
    boost::thread interrupter([&] {
        while (!stop) {
            pthread_kill(target, SIGUSR1);
            boost::this_thread::sleep_for(boost::chrono::milliseconds(2));
        }
    });
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(testpeer::Last(Request({"s", std::to_string(i), "r" + std::to_string(i)})), kAck)
            << i;
    }
    stop = true;
    interrupter.join();
    ASSERT_TRUE(WaitDelivered(50));
    EXPECT_EQ(StopLoop(), ZMQ_RESULT::Quit);
    sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
