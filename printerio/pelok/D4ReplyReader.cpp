/*
 * Sorts incoming bytes into packets and decides after each Commit whether the exchange has what it
 * needs. The caller writes at WriteArea, calls Commit, and repeats until the state leaves
 * kIncomplete, which is final. Bytes gather in main_, where unwanted packets are removed from the
 * front; a reply that arrives ahead of its status answer stays there and later bytes go to
 * scratch_. While the state is kIncomplete there is room to write, since a full buffer holds a
 * complete or malformed packet.
 */
#include "printerio/pelok/D4ReplyReader.h"

#include <cstring>

namespace {
// Less one for the terminating NUL, which takes no part in the comparisons: 10 and 12 bytes.
constexpr std::size_t kMarkerSize = sizeof(D4Wire::kStatusBlockMarker) - 1;
constexpr std::size_t kPrefixSize = sizeof(D4Wire::kStatusAnswerPrefix) - 1;
}  // namespace

D4ReplyReader::D4ReplyReader(Need need, bool dropStatusBlock)
    : need_(need), statusBlockPending_(dropStatusBlock) {}

std::uint8_t* D4ReplyReader::WriteArea() {
    return replyHeld_ ? scratch_.data() + scratchLength_ : main_.data() + mainLength_;
}

std::size_t D4ReplyReader::WriteSpace() const {
    if (state_ != State::kIncomplete) return 0;
    return replyHeld_ ? scratch_.size() - scratchLength_ : main_.size() - mainLength_;
}

D4ReplyReader::State D4ReplyReader::Commit(std::size_t count) {
    if (state_ != State::kIncomplete || count == 0) return state_;
    if (count > WriteSpace()) count = WriteSpace();
    (replyHeld_ ? scratchLength_ : mainLength_) += count;
    state_ = Examine();
    return state_;
}

D4ReplyReader::State D4ReplyReader::Examine() {
    if (statusBlockPending_ && !DropStatusBlock()) return State::kIncomplete;
    return replyHeld_ ? ExamineScratch() : ExamineMain();
}

// True once decided: the block was removed, or the data does not start
// with one. False while the bytes so far could still be a block.
bool D4ReplyReader::DropStatusBlock() {
    // Compares just the bytes present, so a first read of "@BD" keeps waiting while "@BX" settles
    // it at once.
    const std::size_t compared = mainLength_ < kMarkerSize ? mainLength_ : kMarkerSize;
    if (std::memcmp(main_.data(), D4Wire::kStatusBlockMarker, compared) != 0) {
        statusBlockPending_ = false;
        return true;
    }
    if (mainLength_ <= D4Wire::kStatusBlockLengthOffset) return false;
    // A length byte of 0x20 makes a block of 44 bytes; the largest, 267, fits main_.
    const std::size_t blockSize =
        D4Wire::kStatusBlockFixedSize + main_[D4Wire::kStatusBlockLengthOffset];
    if (mainLength_ < blockSize) return false;
    Remove(blockSize);
    statusBlockPending_ = false;
    return true;
}

int D4ReplyReader::CompletePacket(const std::uint8_t* bytes, std::size_t count) {
    const int length = D4Packet::PacketLength(bytes, count);
    if (length < 0) return 0;
    // A length below six would let the loops remove nothing or part of a header, and zero already
    // means incomplete; one above 4096 could never fit the buffers.
    if (length < static_cast<int>(D4Wire::kHeaderSize) ||
        length > static_cast<int>(D4Wire::kMaxPacketSize)) {
        return -1;
    }
    return count < static_cast<std::size_t>(length) ? 0 : length;
}

bool D4ReplyReader::IsStatusAnswer(const std::uint8_t* packet, std::size_t length) {
    return length >= D4Wire::kHeaderSize + kPrefixSize &&
           std::memcmp(packet + D4Wire::kHeaderSize, D4Wire::kStatusAnswerPrefix, kPrefixSize) == 0;
}

void D4ReplyReader::Remove(std::size_t count) {
    std::memmove(main_.data(), main_.data() + count, mainLength_ - count);
    mainLength_ -= count;
}

D4ReplyReader::State D4ReplyReader::ExamineMain() {
    for (;;) {
        const int length = CompletePacket(main_.data(), mainLength_);
        if (length < 0) return State::kMalformed;
        if (length == 0) return State::kIncomplete;
        ++completedPackets_;
        const auto size = static_cast<std::size_t>(length);
        const bool status = IsStatusAnswer(main_.data(), size);
        if (need_ == Need::kCommandReply || (need_ == Need::kRemoteStatus && status) ||
            (need_ == Need::kRemoteReply && statusSeen_)) {
            wantedLength_ = size;
            return State::kComplete;
        }
        if (need_ == Need::kRemoteReply && !status) {
            // The reply came first: keep it as it is and look for the status
            // answer in what follows.
            wantedLength_ = size;
            replyHeld_ = true;
            // Bytes already read past the reply move over, so nothing is lost; both buffers have
            // the same size, so they fit.
            scratchLength_ = mainLength_ - size;
            std::memcpy(scratch_.data(), main_.data() + size, scratchLength_);
            mainLength_ = size;
            return ExamineScratch();
        }
        // Reached by a status answer ahead of the reply, which makes the next packet the reply, or
        // by another packet while kRemoteStatus waits.
        statusSeen_ = statusSeen_ || status;
        Remove(size);
    }
}

D4ReplyReader::State D4ReplyReader::ExamineScratch() {
    for (;;) {
        const int length = CompletePacket(scratch_.data(), scratchLength_);
        if (length < 0) return State::kMalformed;
        if (length == 0) return State::kIncomplete;
        ++completedPackets_;
        const auto size = static_cast<std::size_t>(length);
        // packet() still points at the reply in main_; the status answer just ends the wait.
        if (IsStatusAnswer(scratch_.data(), size)) return State::kComplete;
        std::memmove(scratch_.data(), scratch_.data() + size, scratchLength_ - size);
        scratchLength_ -= size;
    }
}
