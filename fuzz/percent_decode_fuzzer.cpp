// fuzz-links: support
// Percent-encoded printer names and identities from the command line.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/String.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const zelko::String decoded = zelko::String::FromUrlEncoded(text);
        // Encoding and decoding again gives the same text, up to a NUL.
        const std::string utf8 = Narrow(decoded.Text(), "?");
        const zelko::String again = zelko::String::FromUrlEncoded(UrlEncode(utf8));
        if (utf8.find('\0') == std::string::npos && again != decoded) std::abort();
    } catch (const std::range_error&) {
    }
    (void)UrlEncode(text);
    return 0;
}
