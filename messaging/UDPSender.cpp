/*
 * Sends a datagram and, if a callback is given, turns asynchronous receives into a blocking wait.
 * One send overload does the work: it opens the socket, sends, fixes a deadline, lets Collect loop
 * over ReceiveUntil and closes the socket; the other overloads and Broadcast end up in it. Calls
 * on one object share its socket, timer and context, so a send must finish before the next begins.
 */
#include "messaging/UDPSender.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/system/system_error.hpp>
#include <exception>

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

bool IsMulticast(const asio::ip::address& address) {
    if (address.is_v4()) return (address.to_v4().to_bytes()[0] & 0xF0) == 0xE0;
    return address.to_v6().to_bytes()[0] == 0xFF;
}

// Option failures are ignored: the send reports what matters.
void SetIntOption(udp::socket& socket, int level, int name) {
    const int on = 1;
    ::setsockopt(socket.native_handle(), level, name, &on, sizeof on);
}

// Dotted decimal for IPv4; for IPv6 the text form, which carries the scope.
std::string AddressText(const udp::endpoint& endpoint) { return endpoint.address().to_string(); }

}  // namespace

// Both are bound to io_, which the class declares first so that it is built before them and
// destroyed after them.
UDPSender::UDPSender() : socket_(io_), deadline_(io_) {}

UDPSender::~UDPSender() {
    deadline_.cancel();
    boost::system::error_code ignored;
    if (socket_.is_open()) socket_.close(ignored);
}

void UDPSender::Open(const asio::ip::address& destination, bool& multicast) {
    socket_.open(udp::v4());
    multicast = IsMulticast(destination);
    if (destination == asio::ip::address(asio::ip::address_v4::broadcast()) || multicast) {
        // Without SO_BROADCAST the system refuses a send to 255.255.255.255.
        SetIntOption(socket_, SOL_SOCKET, SO_BROADCAST);
    }
    if (multicast) SetIntOption(socket_, IPPROTO_IP, IP_MULTICAST_LOOP);
    SetIntOption(socket_, SOL_SOCKET, SO_REUSEADDR);
    SetIntOption(socket_, IPPROTO_IP, IP_PKTINFO);
}

void UDPSender::CloseSocket() {
    if (!socket_.is_open()) return;
    boost::system::error_code error;
    socket_.close(error);
    if (error) throw boost::system::system_error(error);
}

std::size_t UDPSender::ReceiveUntil(std::vector<char>& buffer, Clock::time_point deadline,
                                    udp::endpoint& sender, boost::system::error_code& error) {
    bool received = false;
    std::size_t count = 0;
    // The handler writes to locals by reference, which holds because io_.run() returns only after
    // it has run. Handlers run nowhere else, so its cancel finds the timer already armed.
    socket_.async_receive_from(asio::buffer(buffer), sender,
                               [&](const boost::system::error_code& e, std::size_t n) {
                                   error = e;
                                   count = n;
                                   received = true;
                                   deadline_.cancel();
                               });
    deadline_.expires_at(deadline);
    deadline_.async_wait([this](const boost::system::error_code& e) {
        // A set e means the timer was cancelled because the receive ended first; only a real
        // expiry cancels the receive.
        if (!e) socket_.cancel();
    });
    // run() leaves the context stopped once it is out of work; without restart the next round
    // would return at once with nothing received.
    io_.restart();
    io_.run();  // until both the receive and the timer are done
    if (!received) error = asio::error::operation_aborted;
    return count;
}

void UDPSender::Collect(std::vector<char>& buffer, Clock::time_point deadline, bool multicast,
                        const ReplyCallback& callback) {
    for (;;) {
        udp::endpoint sender(asio::ip::address_v4::any(), 0);
        boost::system::error_code error;
        const std::size_t count = ReceiveUntil(buffer, deadline, sender, error);
        // The buffer is reused between rounds: a 5-byte reply after a 10-byte one needs the zero
        // at index 5 to cut off the old bytes.
        buffer[count < kReceiveBufferSize ? count : kReceiveBufferSize - 1] = 0;
        const std::string message = error ? error.message() : std::string();
        const bool goOn =
            callback(AddressText(sender), buffer, count, error ? message.c_str() : nullptr);
        if (!goOn || !multicast || Clock::now() >= deadline) return;
    }
}

void UDPSender::send(const std::string& data, const asio::ip::address& destination, unsigned port,
                     unsigned timeLimitMs, const ReplyCallback& callback) {
    std::vector<char> buffer(kReceiveBufferSize, 0);
    try {
        bool multicast = false;
        Open(destination, multicast);
        boost::system::error_code error;
        // Only the low 16 bits of the port count: 65537 becomes port 1.
        const udp::endpoint target(destination, static_cast<unsigned short>(port & 0xFFFF));
        // A blocking socket: a send that would block waits until it can go.
        socket_.send_to(asio::buffer(data), target, MSG_NOSIGNAL, error);
        if (error) {
            CloseSocket();
            if (callback) callback(std::string(), buffer, 0, error.message().c_str());
            return;
        }
        if (callback) {
            // Set once for all replies: with a limit of 500 ms, a reply at 450 ms leaves 50 ms for
            // the next.
            const auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
            Collect(buffer, deadline, multicast, callback);
        }
    } catch (const std::exception& e) {
        if (callback) callback(std::string(), buffer, 0, e.what());
    } catch (...) {
        if (callback) callback(std::string(), buffer, 0, "Unknown Exception");
    }
    // Opening a socket that is already open fails, so closing it here, after success or a caught
    // error, lets the same object send again.
    CloseSocket();
}

void UDPSender::send(const std::string& data, const char* destination, unsigned port,
                     unsigned timeLimitMs, const ReplyCallback& callback) {
    send(data, asio::ip::make_address(destination), port, timeLimitMs, callback);
}

std::size_t UDPSender::send(const std::string& data, std::ostream& out,
                            const asio::ip::address& destination, unsigned port,
                            unsigned timeLimitMs, std::string& from) {
    std::size_t result = 0;
    send(data, destination, port, timeLimitMs,
         [&](const std::string& sender, std::vector<char>& buffer, std::size_t count, const char*) {
             if (count != 0) {
                 from = sender;
                 out.write(buffer.data(), static_cast<std::streamsize>(count));
             }
             result = count;
             return false;
         });
    return result;
}

std::size_t UDPSender::send(const std::string& data, std::ostream& out, const char* destination,
                            unsigned port, unsigned timeLimitMs, std::string& from) {
    return send(data, out, asio::ip::make_address(destination), port, timeLimitMs, from);
}

void UDPSender::Broadcast(const std::string& data, unsigned port) {
    UDPSender sender;
    // The nullptr makes an empty callback, so the wait for replies is skipped and the limit of 0
    // is not used.
    sender.send(data, asio::ip::address(asio::ip::address_v4::broadcast()), port, 0, nullptr);
}
