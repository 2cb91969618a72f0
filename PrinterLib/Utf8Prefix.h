#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace PrinterLib {

// The text's first bytes up to size, without a code point cut in two: a
// fixed-size name field of the printer takes what fits whole.
inline std::vector<unsigned char> Utf8Prefix(const std::string& text, std::size_t size) {
    std::size_t cut = text.size();
    if (cut > size) {
        cut = size;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    return std::vector<unsigned char>(text.begin(),
                                      text.begin() + static_cast<std::ptrdiff_t>(cut));
}

}  // namespace PrinterLib
