#pragma once

#include <cstdint>

// What a send record's mode selects.
namespace PelokSendMode {
// An IEEE 1284.4 command, on the 1284.4 control channel.
inline constexpr std::int32_t kD4 = 0;
// An ESC/P remote-mode block: the 1284.4 data channel (USB) or a print job
// (LAN).
inline constexpr std::int32_t kRemote = 1;
}  // namespace PelokSendMode

// One exchange, filled by the caller and passed by pointer. The library
// reads `data` and writes `reply` only during the call; both stay owned by
// the caller.
struct PelokSendRecord {
    // timeoutMs of a send that wants no reply.
    static constexpr std::int32_t kNoReply = -1;

    std::int32_t mode = PelokSendMode::kD4;
    std::int32_t length = 0;             // bytes at data
    const std::uint8_t* data = nullptr;  // the bytes to send
    // In: capacity of reply. Out: bytes placed in reply, or the size needed
    // when the result is PIF_ERR_BUFFER; 0 after most failures.
    std::int32_t replySize = 0;
    std::uint8_t* reply = nullptr;      // reply buffer, or null
    std::int32_t timeoutMs = kNoReply;  // wait for the reply; kNoReply: none wanted
    // LAN only: data is one complete SNMP message for UDP port 161, and the
    // reply is the raw answering datagram.
    bool raw = false;
};
