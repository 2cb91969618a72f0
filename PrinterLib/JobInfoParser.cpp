/*
 * Splits a job record into items keyed by their id byte, and converts an item's date bytes to a
 * time. Parse cuts the record into two length-prefixed parts and lets ParseItems collect id,
 * length, data entries into one map. JobDate works on a single item and needs the current year
 * from its caller, as the item holds only two year digits.
 */
#include "PrinterLib/JobInfoParser.h"

namespace PrinterLib {

namespace {

// A record must be longer than this to be read at all.
constexpr std::ptrdiff_t kShortestRecord = 9;
constexpr std::size_t kDateSize = 6;

// The part of [*at, end) announced by a 16-bit little-endian length at *at;
// *at moves past it. False when the length or the part does not fit.
bool TakePart(const std::uint8_t** at, const std::uint8_t* end, const std::uint8_t** partBegin,
              const std::uint8_t** partEnd) {
    if (end - *at < 2) return false;
    const std::size_t length = (*at)[0] | ((*at)[1] << 8);
    const std::uint8_t* begin = *at + 2;
    // Compares sizes before any end pointer is formed. In 03 00 AA BB CC DD the part is AA BB CC,
    // and *at moves on to DD.
    if (static_cast<std::size_t>(end - begin) < length) return false;
    *partBegin = begin;
    *partEnd = begin + length;
    *at = *partEnd;
    return true;
}

void AppendClock(std::vector<std::uint8_t>& item, const DateTime& now) {
    // One plain binary byte per field, in the order JobDate reads them; 2024 is stored as 24.
    for (int field : {now.year % 100, now.month, now.day, now.hour, now.minute, now.second}) {
        item.push_back(static_cast<std::uint8_t>(field));
    }
}

}  // namespace

JobInfoParser::Items JobInfoParser::Parse(const std::uint8_t* begin, const std::uint8_t* end) {
    Items items;
    if (begin == nullptr || end == nullptr || begin >= end || end - begin <= kShortestRecord) {
        return items;
    }
    const std::uint8_t* at = begin;
    const std::uint8_t *aBegin = nullptr, *aEnd = nullptr, *bBegin = nullptr, *bEnd = nullptr;
    if (!TakePart(&at, end, &aBegin, &aEnd)) return items;
    const std::vector<std::uint8_t> header = ParseHeader(aBegin, aEnd);
    // Both parts must be well framed before any item is read, so a damaged second part gives an
    // empty result.
    if (!TakePart(&at, end, &bBegin, &bEnd)) return items;
    if (!header.empty()) ParseItems(items, header.data(), header.data() + header.size());
    if (bBegin != bEnd) ParseItems(items, bBegin, bEnd);
    return items;
}

std::vector<std::uint8_t> JobInfoParser::ParseHeader(const std::uint8_t*, const std::uint8_t*) {
    return {};
}

int JobInfoParser::ParseItems(Items& items, const std::uint8_t* begin, const std::uint8_t* end) {
    if (begin == nullptr || begin >= end) return 0;
    for (const std::uint8_t* at = begin; end - at >= 2;) {
        const std::size_t length = at[1];
        // An item that runs past the end stops the walk, but those before it are kept. A repeated
        // id replaces the earlier data.
        if (static_cast<std::size_t>(end - at - 2) < length) break;
        items[at[0]].assign(at + 2, at + 2 + length);
        at += 2 + length;
    }
    if (items.count(kUndatedItem) != 0) {
        // The clock is read once, so both date items get the same time.
        const DateTime now = Now();
        AppendClock(items[kJobDateItem], now);
        AppendClock(items[kSecondDateItem], now);
    }
    return static_cast<int>(items.size());
}

std::optional<time_t> JobDate(const std::vector<std::uint8_t>& item, int currentYear) {
    if (item.size() < kDateSize) return std::nullopt;
    int year = currentYear / 100 * 100 + item[0];
    // Covers a job from the end of a century read just after it: in 2100, year byte 99 first gives
    // 2199 and is set back to 2099.
    if (year % 100 == 99 && currentYear % 100 == 0) year -= 100;
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = item[1] - 1;
    tm.tm_mday = item[2];
    tm.tm_hour = item[3];
    tm.tm_min = item[4];
    tm.tm_sec = item[5];
    // The printer's clock is local time; the C library knows whether
    // summer time applied then.
    tm.tm_isdst = -1;
    const time_t seconds = mktime(&tm);
    if (seconds == static_cast<time_t>(-1)) return std::nullopt;
    return seconds;
}

}  // namespace PrinterLib
