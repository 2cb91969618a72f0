#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Sends one text as one UDP datagram over IPv4 and, when asked, collects the
// replies that arrive within a time limit. Its I/O runs only inside send, on
// the calling thread: one thread at a time. Not copyable.
class UDPSender {
public:
    // Given each reply: the sender's address, the 1024-byte buffer (a zero
    // byte after the data), the byte count, and an error text (null when the
    // receive succeeded). Returns true to go on collecting (multicast only).
    using ReplyCallback = std::function<bool(const std::string& from, std::vector<char>& buffer,
                                             std::size_t count, const char* error)>;

    static constexpr std::size_t kReceiveBufferSize = 1024;

    UDPSender();
    UDPSender(const UDPSender&) = delete;
    UDPSender& operator=(const UDPSender&) = delete;
    virtual ~UDPSender();

    // Sends data to destination:port. Without a callback it returns once
    // sent and reports nothing. With one, it waits up to timeLimitMs for
    // replies: the callback gets the first reply, or once the error (a failed
    // send, the time limit passing: "Operation canceled"); for a multicast
    // destination it gets every reply until it returns false or the time
    // passes. Throws boost::system::system_error only when the socket cannot
    // be closed at the end.
    void send(const std::string& data, const boost::asio::ip::address& destination, unsigned port,
              unsigned timeLimitMs, const ReplyCallback& callback);
    // As above for an IPv4 or IPv6 address text. Throws
    // boost::system::system_error for a text that is no address, before
    // anything is sent.
    void send(const std::string& data, const char* destination, unsigned port, unsigned timeLimitMs,
              const ReplyCallback& callback);

    // Sends data and takes only the first reply: its bytes go to out and its
    // sender's address to from. Returns the reply's byte count, 0 when none
    // came or the send failed (out and from then unchanged).
    std::size_t send(const std::string& data, std::ostream& out,
                     const boost::asio::ip::address& destination, unsigned port,
                     unsigned timeLimitMs, std::string& from);
    std::size_t send(const std::string& data, std::ostream& out, const char* destination,
                     unsigned port, unsigned timeLimitMs, std::string& from);

    // One datagram to 255.255.255.255:port, no reply awaited, nothing
    // reported.
    static void Broadcast(const std::string& data, unsigned port);

private:
    using Clock = boost::asio::steady_timer::clock_type;

    void Open(const boost::asio::ip::address& destination, bool& multicast);
    // Waits for one datagram until deadline; error is set when none came.
    std::size_t ReceiveUntil(std::vector<char>& buffer, Clock::time_point deadline,
                             boost::asio::ip::udp::endpoint& sender,
                             boost::system::error_code& error);
    void Collect(std::vector<char>& buffer, Clock::time_point deadline, bool multicast,
                 const ReplyCallback& callback);
    void CloseSocket();

    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::steady_timer deadline_;
};
