#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

namespace testutil {

using Bytes = std::vector<unsigned char>;

// The characters of a text, without its NUL.
inline Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

// The pieces one after the other.
inline Bytes Join(std::initializer_list<Bytes> pieces) {
    Bytes joined;
    for (const Bytes& piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
}

// ";" FF, the end of a reply body, and "@BDC PS" CR LF, the head of a reply.
inline const Bytes kT = {0x3B, 0x0C};
inline const Bytes kH = {0x40, 0x42, 0x44, 0x43, 0x20, 0x50, 0x53, 0x0D, 0x0A};

}  // namespace testutil
