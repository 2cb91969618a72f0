/*
 * Sends real datagrams over loopback and checks what UDPSender reports through its callback and
 * stream forms of send. LoopbackPeer plays the far side: AnswerNext starts a thread that takes one
 * datagram, keeps it and may reply, and Received joins that thread before handing the bytes over.
 * AnswerNext therefore comes before the send and Received after it. SendCollecting turns the
 * callbacks of one send into a list, so tests can check that there was exactly one.
 */
#include "messaging/UDPSender.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/system/system_error.hpp>
#include <boost/thread/thread.hpp>
#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr unsigned kLongMs = 5000;  // a bound for a hung test, never a measure

// A UDP socket bound on an ephemeral loopback port that answers each
// datagram with `answer` (or stays silent when it is empty).
class LoopbackPeer {
public:
    LoopbackPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The port was left at zero for bind, so the system chose one; getsockname reads it back
        // for Port.
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Bounds recvfrom at five seconds, so joining the thread ends even if no datagram arrives.
        timeval timeout{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~LoopbackPeer() {
        // Joined before the close, because the thread still uses fd_ and writes received_.
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }

    unsigned Port() const { return port_; }

    // Answers the next datagram on a thread of its own.
    void AnswerNext(const std::string& answer) {
        // Copies the answer, as the caller's string may be a temporary that is gone before the
        // datagram comes. thread_ holds one thread, so a further call has to wait until this one
        // is joined.
        thread_ = boost::thread([this, answer] {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            char buffer[2048];
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (n >= 0) received_.assign(buffer, static_cast<std::size_t>(n));
            if (n >= 0 && !answer.empty()) {
                ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                         length);
            }
        });
    }
    // What the last answered datagram held.
    std::string Received() {
        // The join also makes received_ readable without a lock: its only writer has finished.
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    int fd_ = -1;
    unsigned port_ = 0;
    boost::thread thread_;
    std::string received_;
};

struct Call {
    std::string from;
    std::size_t count;
    std::string bytes;
    std::string error;
    char lastByte;
};

std::vector<Call> SendCollecting(UDPSender& sender, const std::string& data, const char* to,
                                 unsigned port, unsigned limitMs) {
    std::vector<Call> calls;
    sender.send(data, to, port, limitMs,
                [&](const std::string& from, std::vector<char>& buffer, std::size_t count,
                    const char* error) {
                    // Copies everything out, as the buffer is only lent by reference. A null error
                    // is stored as "", which the tests read as success. The last byte is read
                    // whatever the count, so the buffer must have its full size even in a call
                    // that reports an error.
                    calls.push_back(
                        {from, count, std::string(buffer.data(), std::min(count, buffer.size())),
                         error ? error : "", buffer[UDPSender::kReceiveBufferSize - 1]});
                    return true;
                });
    return calls;
}

TEST(UDPSenderTest, TheCallbackGetsTheFirstReplyOnce) {
    LoopbackPeer peer;
    peer.AnswerNext("pong");
    UDPSender sender;
    const auto calls = SendCollecting(sender, "ping", "127.0.0.1", peer.Port(), kLongMs);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].from, "127.0.0.1");
    EXPECT_EQ(calls[0].count, 4u);
    EXPECT_EQ(calls[0].bytes, "pong");
    EXPECT_EQ(calls[0].error, "");
    EXPECT_EQ(peer.Received(), "ping") << "the text alone, no terminating zero";
}

TEST(UDPSenderTest, NoReplyInTimeGivesOneCancelledCall) {
    // A limit of 0 does not mean waiting forever: it ends in the same single cancelled call as
    // 100.
    for (unsigned limitMs : {0u, 100u}) {
        LoopbackPeer peer;
        // The peer takes the datagram but sends nothing, so its thread can finish while the sender
        // runs into the limit.
        peer.AnswerNext("");
        UDPSender sender;
        const auto calls = SendCollecting(sender, "ping", "127.0.0.1", peer.Port(), limitMs);
        ASSERT_EQ(calls.size(), 1u) << limitMs;
        EXPECT_EQ(calls[0].count, 0u);
        EXPECT_EQ(calls[0].error, "Operation canceled");
    }
}

TEST(UDPSenderTest, AFullBufferEndsInAZeroByte) {
    LoopbackPeer peer;
    // Long enough to fill the receive buffer. The count is then the full size, yet the last byte
    // is zero although the peer sent only 'x', so the text proper is one byte shorter than the
    // count.
    peer.AnswerNext(std::string(1500, 'x'));
    UDPSender sender;
    const auto calls = SendCollecting(sender, "ping", "127.0.0.1", peer.Port(), kLongMs);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].count, UDPSender::kReceiveBufferSize);
    EXPECT_EQ(calls[0].lastByte, '\0');
}

TEST(UDPSenderTest, OneSenderSendsRepeatedly) {
    // Kept across both rounds while the peer and its port are new each time, so state left over
    // from the first send would spoil the second.
    UDPSender sender;
    for (const char* answer : {"one", "two"}) {
        LoopbackPeer peer;
        peer.AnswerNext(answer);
        std::ostringstream out;
        std::string from;
        EXPECT_EQ(sender.send("q", out, "127.0.0.1", peer.Port(), kLongMs, from),
                  std::strlen(answer));
        EXPECT_EQ(out.str(), answer);
        EXPECT_EQ(from, "127.0.0.1");
    }
}

TEST(UDPSenderTest, AFailedSendIsReportedOnceAndTakesNothing) {
    UDPSender sender;
    // The socket is IPv4: an IPv6 destination cannot be reached.
    const auto calls = SendCollecting(sender, "ping", "::1", 9, kLongMs);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].count, 0u);
    EXPECT_EQ(calls[0].from, "");
    // Only checked for being present, since the wording depends on the system.
    EXPECT_NE(calls[0].error, "");

    std::ostringstream out;
    // Filled beforehand to show that a failed send leaves the caller's string alone and does not
    // clear it.
    std::string from = "unchanged";
    EXPECT_EQ(sender.send("ping", out, "::1", 9, kLongMs, from), 0u);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(from, "unchanged");
}

TEST(UDPSenderTest, AnAddressTextThatIsNoAddressThrowsBeforeSending) {
    UDPSender sender;
    // Text that does not parse as an address throws to the caller, whereas an address that cannot
    // be reached is reported through the callback.
    bool called = false;
    EXPECT_THROW(sender.send("x", "not-an-address", 9, 0,
                             [&](const std::string&, std::vector<char>&, std::size_t, const char*) {
                                 called = true;
                                 return false;
                             }),
                 boost::system::system_error);
    EXPECT_FALSE(called);
}

TEST(UDPSenderTest, WithoutACallbackItOnlySends) {
    LoopbackPeer peer;
    peer.AnswerNext("");
    UDPSender sender;
    sender.send("<notice/>", "127.0.0.1", peer.Port(), kLongMs, nullptr);
    // Received waits for the peer's thread, so the datagram can be checked without a reply or a
    // callback.
    EXPECT_EQ(peer.Received(), "<notice/>");
}

}  // namespace
