// fuzz-links: support
// The stored media-ID list lies in a directory other users can write: any
// text must parse to a list or fail with one of the two documented errors.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/MediaIDStorageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<std::uint32_t> ids = MediaIDStorageReader::ParseIDs(text);
        std::string written;
        for (std::uint32_t id : ids) written += std::to_string(id) + ",";
        if (MediaIDStorageReader::ParseIDs(written) != ids) __builtin_trap();
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
