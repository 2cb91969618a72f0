/*
 * Cuts a parameter record into pointers to its parts without copying, by item lengths or by fixed
 * size.
 */
#include "PrinterLib/MediaInfoParser.h"

namespace PrinterLib {

namespace {
constexpr std::size_t kItemHeader = 2;  // id, len
constexpr std::size_t kRecordSize = 9;
}  // namespace

std::map<std::uint8_t, const std::uint8_t*> MediaInfoParser::Parse(const std::uint8_t* data,
                                                                   std::size_t length) {
    std::map<std::uint8_t, const std::uint8_t*> items;
    if (!data || length <= kItemHeader) return items;
    std::size_t at = 0;
    // The bytes 01 02 AA BB 05 03 CC give item 1, size 4; item 5 needs 5 bytes but 3 are left, so
    // the walk ends.
    while (length - at >= kItemHeader) {
        const std::size_t size = kItemHeader + data[at + 1];
        if (size > length - at) break;
        items[data[at]] = data + at;
        at += size;
    }
    return items;
}

std::vector<const std::uint8_t*> MediaInfoParser::SplitRecords(const std::uint8_t* data,
                                                               std::size_t length) {
    std::vector<const std::uint8_t*> records;
    if (!data || length < kRecordSize) return records;
    // With 20 bytes, records start at 0 and 9, and the last two bytes are left over.
    for (std::size_t at = 0; at + kRecordSize <= length; at += kRecordSize) {
        records.push_back(data + at);
    }
    return records;
}

}  // namespace PrinterLib
