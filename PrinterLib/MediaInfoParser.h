#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace PrinterLib {

// Splits a media parameter record: items of one id byte, one length byte
// and that many data bytes, back to back, in any order. The pointers it
// returns point into the caller's bytes and live as long as they do.
class MediaInfoParser {
public:
    virtual ~MediaInfoParser() = default;

    // Item id to the item's first byte (its id). A later item with the same
    // id replaces an earlier one. The walk stops before an item whose header
    // or data would run past length, so every mapped item lies whole inside
    // the bytes. Null data or length of 2 or less: empty.
    virtual std::map<std::uint8_t, const std::uint8_t*> Parse(const std::uint8_t* data,
                                                              std::size_t length);
    // The start of each whole 9-byte record; trailing bytes are ignored.
    virtual std::vector<const std::uint8_t*> SplitRecords(const std::uint8_t* data,
                                                          std::size_t length);
};

}  // namespace PrinterLib
