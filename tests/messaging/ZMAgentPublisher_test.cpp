/*
 * Checks the event publisher from the subscriber's side: each event arrives as topic, agency UUID,
 * sequence number and payload. The publisher lives as long as its process and can't be started
 * again after Quit, so the tests that publish or quit each run in a fresh process. The peer is
 * made first there, ready for the publisher's connection.
 */
#include "messaging/ZMAgentPublisher.h"

#include <gtest/gtest.h>

#include <boost/uuid/uuid_io.hpp>
#include <limits>

#include "messaging/AgencyUuid.h"
#include "tests/common/FreshProcess.h"
#include "tests/messaging/ZMQTestPeer.h"

namespace {

using testpeer::Frames;
using testpeer::kWaitMs;

TEST(ZMAgentPublisherTest, SequenceNumbersWrapToZero) {
    EXPECT_EQ(ZMAgentPublisher::NextSequenceNumber(0), 1);
    EXPECT_EQ(ZMAgentPublisher::NextSequenceNumber(41), 42);
    // The largest int32 goes to 0, as adding one would overflow a signed integer.
    EXPECT_EQ(ZMAgentPublisher::NextSequenceNumber(std::numeric_limits<std::int32_t>::max()), 0);
}

// The publisher is one per process, numbers from 0 and ends with Quit: its
// whole life runs in a process of its own.
TEST(ZMAgentPublisherTest, EventsAreFourFramesNumberedFromZeroUntilQuit) {
    testutil::ExpectInFreshProcess([] {
        testpeer::ManagementPeer peer;
        const std::string uuid = boost::uuids::to_string(GetAgencyUuid());
        ASSERT_EQ(uuid.size(), 36u);

        // Events before the subscription reaches the new publisher are lost;
        // probe i still carries number i.
        Frames probe;
        int sent = 0;
        while (probe.empty() && sent < 100) {
            ASSERT_EQ(ZMAgentPublisher::agent_publish("probe " + std::to_string(sent), "T"),
                      ZMQ_RESULT::Done);
            ++sent;
            probe = peer.events.Receive(50);
        }
        ASSERT_EQ(probe.size(), 4u);
        // Which probe gets through first can't be known, so its number is read from the frame and
        // the payload must agree: number 3 has to come with "probe 3".
        const int number = std::stoi(probe[2]);
        EXPECT_EQ(probe,
                  (Frames{"T", uuid, std::to_string(number), "probe " + std::to_string(number)}));
        // Drains the remaining probes until 100 ms pass in silence, so that the next receive gives
        // the first real event.
        for (Frames late = peer.events.Receive(100); !late.empty();
             late = peer.events.Receive(100)) {
        }

        ASSERT_EQ(ZMAgentPublisher::agent_publish(R"({"event":{}})", "NotifyStatus_agent"),
                  ZMQ_RESULT::Done);
        ASSERT_EQ(ZMAgentPublisher::agent_publish("second", ""), ZMQ_RESULT::Done);
        // Lost probes used up numbers too, so after sent probes, numbered 0 to sent - 1, this
        // event carries sent.
        EXPECT_EQ(peer.events.Receive(kWaitMs),
                  (Frames{"NotifyStatus_agent", uuid, std::to_string(sent), R"({"event":{}})"}));
        // An empty topic still travels as a frame of its own, keeping the count at four.
        EXPECT_EQ(peer.events.Receive(kWaitMs),
                  (Frames{"", uuid, std::to_string(sent + 1), "second"}));

        ZMAgentPublisher::Quit();
        EXPECT_EQ(ZMAgentPublisher::agent_publish("late", "T"), ZMQ_RESULT::NotDone);
        EXPECT_TRUE(peer.events.WaitDisconnected(1, kWaitMs));
    });
}

TEST(ZMAgentPublisherTest, QuitMakesAPublisherThatNeverPublished) {
    testutil::ExpectInFreshProcess([] {
        testpeer::ManagementPeer peer;
        ZMAgentPublisher::Quit();
        // Made (connected) and closed at once.
        EXPECT_TRUE(peer.events.WaitDisconnected(1, kWaitMs));
        // Nothing was published before, so the one connection came from Quit itself.
        EXPECT_EQ(peer.events.Accepted(), 1);
        EXPECT_EQ(ZMAgentPublisher::agent_publish("never", "T"), ZMQ_RESULT::NotDone);
        EXPECT_TRUE(peer.events.Receive(200).empty());
    });
}

}  // namespace
