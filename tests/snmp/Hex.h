#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "snmp/Binary.h"

namespace bertest {

// "30 06 02 01" or "300602" to bytes; anything but hex digits is skipped.
inline Binary FromHex(const std::string& text) {
    std::vector<std::uint8_t> out;  // appended byte by byte, a Binary would copy each time
    int high = -1;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        const int v =
            std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return Binary(out.data(), static_cast<int>(out.size()));
}

// Upper-case hex, one space between bytes.
inline std::string ToHex(const Binary& b) {
    std::string text = b.HexDump(0, 1, "");
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace bertest
