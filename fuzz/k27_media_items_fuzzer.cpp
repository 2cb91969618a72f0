// fuzz-links: families_k27
// K27 media parameter records and default blocks come from the printer:
// decoding them into bank and default media objects must never read past
// an item, and a MediaID is never negative.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PrinterLib/MediaInfoParser.h"
#include "PrinterLib/MediaItem.h"
#include "families/k27/MediaTablesK27.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly size bytes, so reading past it is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto items = PrinterLib::MediaInfoParser().Parse(bytes.data(), bytes.size());
    const PrinterLib::MediaTables& tables = PrinterLib::MediaTablesK2700();
    picojson::object bank, defaults;
    if (!PrinterLib::ReadMediaItems(tables.bank, items, bank)) {
        const picojson::value& id = bank.at("MediaID");
        if (!id.is<double>() || id.get<double>() < 0 || id.get<double>() > 4294967295.0) {
            __builtin_trap();
        }
    }
    PrinterLib::ReadMediaItems(tables.defaults, items, defaults);
    picojson::value(bank).serialize();
    return 0;
}
