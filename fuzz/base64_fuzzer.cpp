// fuzz-links: support
// Base64 texts come from requests (media tables in JSON): decode whatever
// arrives, and check that every byte string survives encode and decode.
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<std::uint8_t> decoded = Base64Decode(text);
        // Decoding never makes more than three bytes of four characters.
        if (decoded.size() > size * 3 / 4) std::abort();
    } catch (const boost::archive::iterators::dataflow_exception&) {
    }

    const std::vector<std::uint8_t> bytes(data, data + size);
    for (bool pad : {false, true}) {
        const std::string encoded = Base64Encode(bytes, 0, nullptr, pad);
        if (pad && encoded.size() % 4 != 0) std::abort();
        if (Base64Decode(encoded) != bytes) std::abort();
    }
    // A part chosen by offset and length encodes as that part alone.
    if (size > 0) {
        const unsigned offset = data[0] % (size + 1);
        unsigned length = size > 1 ? data[1] : 0;
        const std::string part = Base64Encode(bytes, offset, &length, true);
        const std::vector<std::uint8_t> expected(bytes.begin() + offset,
                                                 bytes.begin() + offset + length);
        if (offset + length > size || Base64Decode(part) != expected) std::abort();
    }
    return 0;
}
