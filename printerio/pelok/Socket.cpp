/*
 * Wraps the POSIX socket calls so that sending, receiving and connecting wait no longer than a
 * time-out the caller gives. A transfer first waits in WaitFor, then makes one non-blocking call,
 * so readiness that has vanished meanwhile cannot hold the caller. WaitFor measures its deadline
 * with ElapsedMs and RemainingMs. Nothing is kept between calls, and the descriptor stays the
 * caller's to close.
 */
#include "printerio/pelok/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// poll() for one event; 1 ready, 0 time-out, -1 error. A signal does not
// end the wait early.
int WaitFor(int fd, short events, int timeoutMs) {
    const std::uint32_t start = ElapsedMs();
    for (;;) {
        // Recomputed on each pass: a signal after 300 of 1000 ms leaves a wait of 700, not a fresh
        // 1000. A negative time-out becomes -1, on which poll waits without limit.
        const int left = timeoutMs < 0 ? -1 : RemainingMs(start, timeoutMs);
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n;
        return 1;  // ready, or an error condition the next call reports
    }
}

}  // namespace

int OpenSocket(bool ipv6, bool datagram) {
    return ::socket(ipv6 ? AF_INET6 : AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC,
                    0);
}

int CloseSocket(int fd) { return ::close(fd); }

int ShutdownSocket(int fd) { return ::shutdown(fd, SHUT_RDWR); }

int EnableBroadcast(int fd) {
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

bool MakeSocketAddress(const std::string& address, std::uint16_t port, bool ipv6,
                       sockaddr_storage& out, socklen_t& length) {
    std::memset(&out, 0, sizeof out);
    if (!ipv6) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
        if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) != 1) return false;
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    // Numeric text only, so a host name fails at once instead of starting a lookup. Unlike
    // inet_pton, getaddrinfo also turns a scope such as %lo into sin6_scope_id.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    std::memcpy(&out, found->ai_addr, found->ai_addrlen);
    length = found->ai_addrlen;
    ::freeaddrinfo(found);
    // No service was given to getaddrinfo, so the copied address has port 0 until here.
    reinterpret_cast<sockaddr_in6*>(&out)->sin6_port = htons(port);
    return true;
}

std::string SocketAddressText(const sockaddr* address, socklen_t length, std::uint16_t* port) {
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    // The two flags keep this to formatting, with no reverse lookup on the network. On failure the
    // text is empty and *port keeps its old value.
    if (::getnameinfo(address, length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return std::string();
    }
    if (port != nullptr) *port = static_cast<std::uint16_t>(std::atoi(service));
    return host;
}

int SendWithTimeout(int fd, const void* data, std::size_t length, int timeoutMs) {
    const int ready = WaitFor(fd, POLLOUT, timeoutMs);
    if (ready <= 0) return ready;
    // EAGAIN here means the buffer space poll saw is gone, and counts as a time-out. A stream may
    // take only part of length, so the caller must go by the returned count.
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return static_cast<int>(n);
}

int SendToWithTimeout(int fd, const void* data, std::size_t length, const std::string& address,
                      std::uint16_t port, int timeoutMs, bool ipv6) {
    sockaddr_storage to;
    socklen_t toLength = 0;
    if (!MakeSocketAddress(address, port, ipv6, to, toLength)) return -1;
    const int ready = WaitFor(fd, POLLOUT, timeoutMs);
    if (ready <= 0) return ready;
    const ssize_t n = ::sendto(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&to), toLength);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return static_cast<int>(n);
}

int RecvWithTimeout(int fd, void* buffer, std::size_t size, int timeoutMs) {
    // Time-out and error share -1, which leaves 0 to mean that a stream peer has closed.
    if (WaitFor(fd, POLLIN, timeoutMs) <= 0) return -1;
    const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
    return n < 0 ? -1 : static_cast<int>(n);
}

int RecvFromWithTimeout(int fd, void* buffer, std::size_t size, std::string* senderAddress,
                        std::uint16_t* senderPort, int timeoutMs, bool /*ipv6*/) {
    const int ready = WaitFor(fd, POLLIN, timeoutMs);
    if (ready <= 0) return ready;
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n =
        ::recvfrom(fd, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    const std::string text =
        SocketAddressText(reinterpret_cast<const sockaddr*>(&from), fromLength, senderPort);
    if (senderAddress != nullptr) *senderAddress = text;
    return static_cast<int>(n);
}

int ConnectWithTimeout(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
    if (::connect(fd, address, length) == 0) return 0;
    if (errno != EINPROGRESS) return -1;
    // The socket turns writable when the connect ends, whether it succeeded or failed, so the
    // outcome has to be read from SO_ERROR.
    if (WaitFor(fd, POLLOUT, timeoutMs) <= 0) return -1;
    int error = 0;
    socklen_t errorLength = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) {
        return -1;
    }
    return 0;
}

void DrainSocket(int fd) {
    // A pending error (a refused earlier datagram) is reported once and
    // cleared; the bound keeps a flooding peer from holding the caller.
    constexpr int kMostDatagrams = 4096;
    char scrap[1];
    for (int i = 0; i < kMostDatagrams; ++i) {
        // One byte of buffer is enough, because a datagram receive drops whatever does not fit.
        // Errors other than the four listed use up one pass and the loop goes on.
        if (::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT | MSG_TRUNC) < 0 &&
            (errno == EAGAIN || errno == EWOULDBLOCK || errno == EBADF || errno == ENOTSOCK)) {
            return;
        }
    }
}

std::uint32_t ElapsedMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

int RemainingMs(std::uint32_t start, int timeoutMs) {
    // Unsigned subtraction stays right across a wrap: start 0xFFFFFFF0 and a reading of 0x10 give
    // 32 ms spent, so 68 of 100 ms are left.
    const std::uint32_t spent = ElapsedMs() - start;
    return timeoutMs <= 0 || spent >= static_cast<std::uint32_t>(timeoutMs)
               ? 0
               : timeoutMs - static_cast<int>(spent);
}
