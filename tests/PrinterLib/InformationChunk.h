#pragma once

#include <cstdint>
#include <vector>

namespace testutil {

// The request for one chunk of a printer-information section: section,
// 254 bytes, offset.
inline std::vector<std::uint8_t> ChunkRequest(std::uint8_t section, std::uint32_t offset) {
    return {'e',
            'x',
            0x0C,
            0x00,
            0x01,
            0x00,
            0x00,
            0x00,
            0x36,
            section,
            0xFE,
            0x00,
            static_cast<std::uint8_t>(offset),
            static_cast<std::uint8_t>(offset >> 8),
            static_cast<std::uint8_t>(offset >> 16),
            static_cast<std::uint8_t>(offset >> 24)};
}

}  // namespace testutil
