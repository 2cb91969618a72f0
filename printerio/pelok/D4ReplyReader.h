#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "printerio/pelok/D4Packet.h"

// Gathers the bytes the printer sends on the IN endpoint during one
// exchange, packet by packet, until they hold what the exchange needs:
// - a 1284.4 command: the first complete packet;
// - a remote-mode block with a reply wanted: the reply packet and the
//   status answer (a packet whose payload begins "@BDC PS\r\nST:"), in
//   either order; the reply is kept unchanged;
// - a remote-mode block without a reply: a status answer.
// On a printer without vendor interface, an unsolicited "@BDC ST2\r\n"
// block at the start of the data is dropped first.
//
// The bytes come from outside: every length is checked against what was
// gathered and a packet that cannot fit is malformed. Not copyable.
class D4ReplyReader {
public:
    enum class Need { kCommandReply, kRemoteReply, kRemoteStatus };
    enum class State { kIncomplete, kComplete, kMalformed };

    D4ReplyReader(Need need, bool dropStatusBlock);
    D4ReplyReader(const D4ReplyReader&) = delete;
    D4ReplyReader& operator=(const D4ReplyReader&) = delete;

    // Where the next bytes go, and how many fit there (0 once complete or
    // malformed).
    std::uint8_t* WriteArea();
    std::size_t WriteSpace() const;
    // Takes count bytes written at WriteArea(). REQUIRES: count <= WriteSpace().
    State Commit(std::size_t count);

    State state() const { return state_; }
    // Packets completed so far (each used one credit the host granted).
    int completedPackets() const { return completedPackets_; }
    // The wanted packet, header included. Valid once kComplete; for
    // kRemoteStatus it is the status answer.
    const std::uint8_t* packet() const { return main_.data(); }
    std::size_t packetLength() const { return wantedLength_; }

private:
    using Buffer = std::array<std::uint8_t, D4Wire::kMaxPacketSize>;

    State Examine();
    bool DropStatusBlock();
    // The length of the complete packet at the start of bytes, 0 while it
    // is incomplete, -1 when its header cannot be a packet of ours.
    static int CompletePacket(const std::uint8_t* bytes, std::size_t count);
    static bool IsStatusAnswer(const std::uint8_t* packet, std::size_t length);
    void Remove(std::size_t count);
    State ExamineMain();
    State ExamineScratch();

    const Need need_;
    bool statusBlockPending_;
    State state_ = State::kIncomplete;
    int completedPackets_ = 0;

    Buffer main_{};
    std::size_t mainLength_ = 0;
    // Once the reply is the first packet of main_, later bytes gather here.
    Buffer scratch_{};
    std::size_t scratchLength_ = 0;
    bool replyHeld_ = false;
    bool statusSeen_ = false;
    std::size_t wantedLength_ = 0;
};
