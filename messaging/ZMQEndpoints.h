#pragma once

#include <array>
#include <string>
#include <vector>

// The management program binds its endpoints on this host; the agent only
// connects, to three of them.
namespace zmq_endpoint {

inline constexpr char kScheme[] = "tcp://";
inline constexpr char kConnectHost[] = "localhost";
inline constexpr char kBindHost[] = "*";

inline constexpr int kRequestPort = 30551;  // announcement, requests, acknowledgements
inline constexpr int kReplyPort = 30552;    // replies
inline constexpr int kEventPort = 30553;    // events

// Every port the management program binds, in order: three the agent never
// uses, then the request, reply and event ports.
inline constexpr std::array<int, 6> kBoundPorts = {30548,        30549,      30550,
                                                   kRequestPort, kReplyPort, kEventPort};

// "tcp://localhost:<port>".
std::string ConnectAddress(int port);
// "tcp://*:<port>", the management program's side.
std::string BindAddress(int port);
// "tcp://*:30548" to "tcp://*:30553", in the order of kBoundPorts. The agent
// binds none of them.
std::vector<std::string> BindAddresses();

// The endpoints the sockets connect to: "tcp://localhost:30551",
// "tcp://localhost:30552" and "tcp://localhost:30553" unless a test changed
// them. Safe on any thread.
std::string RequestEndpoint();
std::string ReplyEndpoint();
std::string EventEndpoint();

}  // namespace zmq_endpoint

namespace testing_only {
// Points the sockets made from now on at other endpoints (unit tests bind
// ephemeral loopback ports). An empty text keeps that endpoint. The
// programs never call this.
void SetZMQEndpointsForTesting(const std::string& request, const std::string& reply,
                               const std::string& event);
}  // namespace testing_only
