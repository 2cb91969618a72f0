// fuzz-links: families_k47
// Media parameter records come from the printer: every split must stay
// inside the bytes, and decoding them into bank and default media objects
// must never read past an item.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PrinterLib/MediaInfoParser.h"
#include "PrinterLib/MediaItem.h"
#include "families/k47/MediaTablesK47.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly size bytes, so reading past it is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    PrinterLib::MediaInfoParser parser;
    const auto items = parser.Parse(bytes.data(), bytes.size());
    for (const auto& [id, at] : items) {
        const std::uint8_t* end = bytes.data() + bytes.size();
        if (at < bytes.data() || at + 2 > end || at + 2 + at[1] > end || at[0] != id) {
            __builtin_trap();
        }
    }
    picojson::object bank, defaults;
    PrinterLib::ReadMediaItems(PrinterLib::MediaTablesK4700().bank, items, bank);
    PrinterLib::ReadMediaItems(PrinterLib::MediaTablesK4700().defaults, items, defaults);
    for (const std::uint8_t* record : parser.SplitRecords(bytes.data(), bytes.size())) {
        if (record + 9 > bytes.data() + bytes.size()) __builtin_trap();
    }
    return 0;
}
