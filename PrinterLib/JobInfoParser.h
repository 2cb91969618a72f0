#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include "support/DateTime.h"

namespace PrinterLib {

// Splits a job record as the printer reports it: a 16-bit little-endian
// length and part A (a header), a 16-bit little-endian length and part B
// (items: id byte, length byte, data), anything after part B ignored.
// Nothing is read outside [begin, end). Holds no state; made per record.
class JobInfoParser {
public:
    using Items = std::map<int, std::vector<std::uint8_t>>;

    // Items that announce a finished job whose date the printer left out,
    // and the two items that then receive the time of parsing.
    static constexpr int kUndatedItem = 8;
    static constexpr int kJobDateItem = 18;
    static constexpr int kSecondDateItem = 19;

    JobInfoParser() = default;
    JobInfoParser(const JobInfoParser&) = delete;
    JobInfoParser& operator=(const JobInfoParser&) = delete;
    virtual ~JobInfoParser() = default;

    // Item id to data. Empty for a null or empty range, a record of 9 bytes
    // or less, or one whose parts do not lie within it. A later item of an
    // id replaces an earlier one.
    virtual Items Parse(const std::uint8_t* begin, const std::uint8_t* end);
    // Bytes of part A to be parsed as items before part B: none here.
    virtual std::vector<std::uint8_t> ParseHeader(const std::uint8_t* begin,
                                                  const std::uint8_t* end);
    // Adds the items of [begin, end) to items; an item that runs past end is
    // dropped with what follows. With item 8 present, items 18 and 19 each
    // get six clock bytes (year within its century, month, day, hour,
    // minute, second) of Now() appended. The number of items.
    virtual int ParseItems(Items& items, const std::uint8_t* begin, const std::uint8_t* end);

protected:
    // The local time of parsing.
    virtual DateTime Now() const { return DateTime::Now(); }
};

// The job date of item 18 (bytes year within its century, month, day, hour,
// minute, second, local time) in a year of the century of currentYear; a
// year ending in 99 seen in a century's first year belongs to the century
// before. Nothing for an item shorter than six bytes or a date without a
// local time.
std::optional<time_t> JobDate(const std::vector<std::uint8_t>& item, int currentYear);

}  // namespace PrinterLib
