// fuzz-links: support
// UTF-8 text from printers, requests and the command line, through every
// decoder and back.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/String.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const zelko::String lenient(bytes);
    const std::string narrowed = Narrow(lenient.Text(), "?");
    // What the lenient decoder produced always encodes.
    if (lenient.ToUtf8() != narrowed) std::abort();
    try {
        const zelko::String strict = zelko::String::FromUtf8(bytes);
        const std::string back = strict.ToUtf8();
        // Well-formed input comes back unchanged, up to a tail cut short.
        if (bytes.compare(0, back.size(), back) != 0) std::abort();
        if (Widen(bytes, L"?") != Widen(back, L"?")) std::abort();
    } catch (const std::range_error&) {
    }
    return 0;
}
