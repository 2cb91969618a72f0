#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PrinterLib {

// The unsigned value of size bytes, least significant first, as the printer
// sends its numbers. Bytes past the eighth fall off the top.
inline std::uint64_t ReadLittleEndian(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

// Appends the low width bytes of value to bytes, least significant first.
// REQUIRES: width <= 8.
inline void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value,
                               std::size_t width) {
    for (std::size_t i = 0; i < width; ++i, value >>= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
}

}  // namespace PrinterLib
