// fuzz-links: printerio_pelok
// The bytes a USB printer sends during an exchange: gather them in
// transfers of any size, for every kind of exchange, and check that the
// wanted packet always lies within what was gathered.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "printerio/pelok/D4ReplyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto need = static_cast<D4ReplyReader::Need>(data[0] % 3);
    const bool dropStatusBlock = (data[0] & 0x80) != 0;
    const std::size_t step = data[1] == 0 ? 4096 : data[1];
    data += 2;
    size -= 2;

    D4ReplyReader reader(need, dropStatusBlock);
    std::size_t at = 0;
    while (at < size && reader.state() == D4ReplyReader::State::kIncomplete) {
        const std::size_t space = reader.WriteSpace();
        if (space == 0) std::abort();  // an incomplete reader always takes bytes
        const std::size_t n = std::min({step, size - at, space});
        std::memcpy(reader.WriteArea(), data + at, n);
        reader.Commit(n);
        at += n;
    }
    if (reader.state() == D4ReplyReader::State::kComplete) {
        const std::size_t length = reader.packetLength();
        if (length < D4Wire::kHeaderSize || length > D4Wire::kMaxPacketSize || length > at) {
            std::abort();
        }
        // Touch every byte of the packet: ASan finds a read past the buffer.
        volatile std::uint8_t sum = 0;
        for (std::size_t i = 0; i < length; ++i) sum = sum + reader.packet()[i];
    }
    if (reader.state() != D4ReplyReader::State::kIncomplete && reader.WriteSpace() != 0) {
        std::abort();
    }
    return 0;
}
