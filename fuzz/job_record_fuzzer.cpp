// fuzz-links: PrinterLib
// Job records as a printer sends them. No record may read outside itself,
// and every item must be data of the record (or the parser's clock bytes).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PrinterLib/JobInfoParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact copy, so that ASan sees a read one byte past the record.
    const std::vector<std::uint8_t> record(data, data + size);
    PrinterLib::JobInfoParser parser;
    const std::uint8_t* begin = record.empty() ? nullptr : record.data();
    const PrinterLib::JobInfoParser::Items items = parser.Parse(begin, begin + record.size());
    for (const auto& [id, item] : items) {
        if (id < 0 || id > 0xFF) std::abort();
        const bool stamped = (id == PrinterLib::JobInfoParser::kJobDateItem ||
                              id == PrinterLib::JobInfoParser::kSecondDateItem) &&
                             items.count(PrinterLib::JobInfoParser::kUndatedItem) != 0;
        if (item.size() > 0xFF + (stamped ? 6u : 0u)) std::abort();
    }
    if (items.count(PrinterLib::JobInfoParser::kJobDateItem) != 0) {
        PrinterLib::JobDate(items.at(PrinterLib::JobInfoParser::kJobDateItem), 2100);
    }
    return 0;
}
