#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Socket helpers of the LAN side. Every wait is one poll() on the descriptor
// with the given time-out; only a ready descriptor is sent on or received
// from, once. They keep no state. Sends never raise SIGPIPE.

// A new IPv4 or IPv6 socket, datagram (UDP) or stream (TCP), close-on-exec;
// -1 on failure.
int OpenSocket(bool ipv6, bool datagram);
int CloseSocket(int fd);
// Shuts the socket down both ways; the result is not used by any caller.
int ShutdownSocket(int fd);
// SO_BROADCAST on; negative on failure.
int EnableBroadcast(int fd);

// The socket address of an address text and port. IPv4 takes dotted text
// only; IPv6 text keeps the scope it names ("fe80::1%lo"), none is added.
// False for a text that is no address of the family.
bool MakeSocketAddress(const std::string& address, std::uint16_t port, bool ipv6,
                       sockaddr_storage& out, socklen_t& length);
// The text of a socket address: dotted IPv4, or the complete IPv6 text with
// its scope when it has one. Port in host order.
std::string SocketAddressText(const sockaddr* address, socklen_t length, std::uint16_t* port);

// Bytes sent; 0 when the socket did not become writable in time; -1 on error.
int SendWithTimeout(int fd, const void* data, std::size_t length, int timeoutMs);
// One datagram to address:port. Bytes sent; 0 on time-out; -1 on error or an
// address text that does not parse.
int SendToWithTimeout(int fd, const void* data, std::size_t length, const std::string& address,
                      std::uint16_t port, int timeoutMs, bool ipv6);
// Bytes received (0 when a stream peer closed); -1 on time-out or error.
int RecvWithTimeout(int fd, void* buffer, std::size_t size, int timeoutMs);
// One datagram and its sender (address text, port in host order; either may
// be null). Bytes received; 0 on time-out; -1 on error.
int RecvFromWithTimeout(int fd, void* buffer, std::size_t size, std::string* senderAddress,
                        std::uint16_t* senderPort, int timeoutMs, bool ipv6);

// Connects a stream socket within timeoutMs and leaves it non-blocking.
// 0 on success, -1 on failure or time-out.
int ConnectWithTimeout(int fd, const sockaddr* address, socklen_t length, int timeoutMs);

// Discards every datagram already queued on the socket, without waiting.
void DrainSocket(int fd);

// A millisecond clock (unsigned 32-bit, wrapping); only differences of two
// readings mean anything. Monotonic: unaffected by changes of the date.
std::uint32_t ElapsedMs();
// What is left of timeoutMs since the reading start, at least 0.
int RemainingMs(std::uint32_t start, int timeoutMs);
