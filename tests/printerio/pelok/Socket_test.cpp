/*
 * Exercises the socket helpers against real loopback sockets: timed sends and receives, address
 * parsing and printing, draining a queue, and the millisecond clock. The datagram tests open a
 * pair of sockets through BoundUdp and talk from one to the other, so they need no network beyond
 * 127.0.0.1. Each test closes the sockets it opened.
 */
#include "printerio/pelok/Socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// A UDP socket bound to 127.0.0.1 on a free port.
int BoundUdp(std::uint16_t& port) {
    const int fd = OpenSocket(false, true);
    // The zeroed structure leaves the port at 0, which asks the system to choose one. getsockname
    // then reads the choice back into the same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

TEST(SocketTest, DatagramRoundTripNamesTheSender) {
    std::uint16_t serverPort = 0, clientPort = 0;
    const int server = BoundUdp(serverPort);
    const int client = BoundUdp(clientPort);
    EXPECT_EQ(5, SendToWithTimeout(client, "hello", 5, "127.0.0.1", serverPort, 100, false));
    char buffer[16];
    std::string from;
    std::uint16_t fromPort = 0;
    EXPECT_EQ(5, RecvFromWithTimeout(server, buffer, sizeof buffer, &from, &fromPort, 500, false));
    EXPECT_EQ("127.0.0.1", from);
    EXPECT_EQ(clientPort, fromPort);
    // The queue is empty now. The two receive functions report a time-out differently: 0 here, -1
    // from RecvWithTimeout below.
    EXPECT_EQ(0, RecvFromWithTimeout(server, buffer, sizeof buffer, &from, &fromPort, 10, false));
    EXPECT_EQ(-1, RecvWithTimeout(server, buffer, sizeof buffer, 10));  // time-out
    CloseSocket(server);
    CloseSocket(client);
}

TEST(SocketTest, AddressTextsThatAreNoAddressAreRefused) {
    std::uint16_t port = 0;
    const int fd = BoundUdp(port);
    // Host names are not looked up, and neither short forms such as "1.2.3" nor a trailing blank
    // are tolerated.
    for (const char* text : {"", "localhost", "1.2.3", "300.1.1.1", "127.0.0.1 "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(-1, SendToWithTimeout(fd, "x", 1, text, port, 100, false));
    }
    EXPECT_EQ(-1, SendToWithTimeout(fd, "x", 1, "127.0.0.1", port, 100, true));  // not IPv6 text
    CloseSocket(fd);
}

TEST(SocketTest, Ipv6AddressKeepsItsOwnScope) {
    sockaddr_storage s;
    socklen_t n = 0;
    ASSERT_TRUE(MakeSocketAddress("fe80::1%lo", 161, true, s, n));
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&s);
    // The part after the percent sign names an interface, and its index must arrive in the scope
    // field.
    EXPECT_EQ(if_nametoindex("lo"), v6->sin6_scope_id);
    EXPECT_EQ(161, ntohs(v6->sin6_port));

    ASSERT_TRUE(MakeSocketAddress("fe80::1", 161, true, s, n));
    EXPECT_EQ(0u, reinterpret_cast<const sockaddr_in6*>(&s)->sin6_scope_id);  // nothing added
}

TEST(SocketTest, FullLengthIpv6SenderTextIsWhole) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(4242);
    ::inet_pton(AF_INET6, "2001:dbb8:1234:5678:9abc:def0:1234:5678", &a.sin6_addr);
    std::uint16_t port = 0;
    const std::string text =
        SocketAddressText(reinterpret_cast<const sockaddr*>(&a), sizeof a, &port);
    EXPECT_EQ("2001:dbb8:1234:5678:9abc:def0:1234:5678", text);
    // Eight groups of four digits and seven colons make 39 characters, the longest plain IPv6
    // text.
    EXPECT_EQ(39u, text.size());
    EXPECT_EQ(4242, port);
}

TEST(SocketTest, DrainEmptiesTheQueue) {
    std::uint16_t serverPort = 0, clientPort = 0;
    const int server = BoundUdp(serverPort);
    const int client = BoundUdp(clientPort);
    for (int i = 0; i < 3; ++i)
        SendToWithTimeout(client, "old", 3, "127.0.0.1", serverPort, 100, false);
    char buffer[8];
    // Wait for the first so that all three are queued.
    ASSERT_EQ(3, RecvFromWithTimeout(server, buffer, sizeof buffer, nullptr, nullptr, 500, false));
    ::usleep(20000);
    // One of the three datagrams has been read, so up to two are left for the drain to remove.
    DrainSocket(server);
    EXPECT_EQ(0, RecvFromWithTimeout(server, buffer, sizeof buffer, nullptr, nullptr, 20, false));
    CloseSocket(server);
    CloseSocket(client);
}

TEST(SocketTest, ClockMovesForward) {
    const std::uint32_t a = ElapsedMs();
    ::usleep(20000);
    // The unsigned difference stays right even if the counter wraps between the two readings. The
    // limit of 15 leaves some room below the 20 ms slept.
    EXPECT_GE(ElapsedMs() - a, 15u);
}

}  // namespace
