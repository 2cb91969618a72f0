/*
 * Builds the remote-mode wrapper in a fresh buffer: the enter sequence, a copy of the block, then
 * the exit sequence.
 */
#include "printerio/pelok/RemoteModeFrame.h"

#include "escp/EscpWire.h"

namespace RemoteModeFrame {

namespace W = ESCP::Wire;

void AppendEnter(std::vector<std::uint8_t>& out) {
    out.push_back(W::kEsc);
    out.insert(out.end(), W::Remote::kEnter.chars,
               W::Remote::kEnter.chars + W::Remote::kEnter.size());
    // The count is low byte first: 8 covers the second zero below and the seven letters of the
    // keyword.
    out.push_back(W::Remote::kEnterCount);
    out.push_back(0x00);
    out.push_back(0x00);
    out.insert(out.end(), W::Remote::kEnterKeyword.chars,
               W::Remote::kEnterKeyword.chars + W::Remote::kEnterKeyword.size());
}

void AppendExit(std::vector<std::uint8_t>& out) {
    out.push_back(W::kEsc);
    out.push_back(W::Remote::kExit);
    out.push_back(0x00);
    out.push_back(0x00);
}

std::vector<std::uint8_t> Frame(const std::uint8_t* block, std::size_t length) {
    std::vector<std::uint8_t> framed;
    // A 10-byte block takes 13 + 10 + 4 = 27 bytes. Both size constants must follow any change to
    // the sequences.
    framed.reserve(length + kEnterSize + kExitSize);
    AppendEnter(framed);
    if (length > 0) framed.insert(framed.end(), block, block + length);
    AppendExit(framed);
    return framed;
}

}  // namespace RemoteModeFrame
