#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/DateTime.h"

namespace simtest {

// Status blocks for the operations that ask whether the printer is idle:
// the header, the body length and one status record (01h) with the code.
inline std::vector<std::uint8_t> StatusBlock(std::uint8_t code) {
    const std::string header = "@BDC ST2\r\n";
    std::vector<std::uint8_t> block(header.begin(), header.end());
    block.insert(block.end(), {0x03, 0x00, 0x01, 0x01, code});
    return block;
}
inline constexpr std::uint8_t kIdle = 0x04;
inline constexpr std::uint8_t kPrinting = 0x02;

// The local time the operations' examples are dated: 14 March 2025,
// 10:20:30.
inline DateTime ExampleTime() {
    DateTime when;
    when.year = 2025;
    when.month = 3;
    when.day = 14;
    when.hour = 10;
    when.minute = 20;
    when.second = 30;
    return when;
}

}  // namespace simtest
