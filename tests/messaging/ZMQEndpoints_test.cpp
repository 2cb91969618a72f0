#include "messaging/ZMQEndpoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The texts as the management program knows them; a wrong part in the tree
// of constants shows here.
TEST(ZMQEndpointsTest, TheManagementProgramBindsSixPorts) {
    EXPECT_EQ(zmq_endpoint::BindAddresses(),
              (std::vector<std::string>{"tcp://*:30548", "tcp://*:30549", "tcp://*:30550",
                                        "tcp://*:30551", "tcp://*:30552", "tcp://*:30553"}));
}

TEST(ZMQEndpointsTest, TheAgentConnectsToTheLastThree) {
    EXPECT_EQ(zmq_endpoint::ConnectAddress(zmq_endpoint::kRequestPort), "tcp://localhost:30551");
    EXPECT_EQ(zmq_endpoint::ConnectAddress(zmq_endpoint::kReplyPort), "tcp://localhost:30552");
    EXPECT_EQ(zmq_endpoint::ConnectAddress(zmq_endpoint::kEventPort), "tcp://localhost:30553");
}

}  // namespace
