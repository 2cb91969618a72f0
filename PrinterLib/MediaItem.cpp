/*
 * Turns parsed record items into JSON members as a table of MediaItem directs. ReadMediaItems
 * finds each item, checks its length against Width and hands its data to SetItem, which relies on
 * that check and does none itself.
 */
#include "PrinterLib/MediaItem.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "PrinterLib/LittleEndian.h"

namespace PrinterLib {

namespace {

bool IsTrailingSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only the end is trimmed: leading and inner spaces stay, a trailing zero byte stays too, and text
// of nothing but spaces becomes an empty string.
picojson::value TextValue(const std::uint8_t* data, std::size_t len) {
    while (len > 0 && IsTrailingSpace(data[len - 1])) --len;
    return picojson::value(std::string(reinterpret_cast<const char*>(data), len));
}

// The data bytes the item's value takes; text takes whatever it has.
std::size_t Width(const MediaItem& item, int numbered) {
    // Byte, Word and Dword have their byte count as enum value, so the default case can return the
    // value itself, 4 for Dword.
    switch (item.value) {
        case MediaValue::Text:
        case MediaValue::SetFlag:
            return 0;
        case MediaValue::Numbered:
            return numbered > 0 ? static_cast<std::size_t>(numbered) : 0;
        default:
            return static_cast<std::size_t>(item.value);
    }
}

void SetItem(const MediaItem& item, const std::uint8_t* data, std::size_t len, int numbered,
             picojson::object& out) {
    switch (item.value) {
        case MediaValue::Text:
            out[item.key] = TextValue(data, len);
            return;
        case MediaValue::Numbered:
            for (int n = 1; n <= numbered; ++n) {
                out[NumberedKey(item, n)] = picojson::value(static_cast<double>(data[n - 1]));
            }
            return;
        case MediaValue::SetFlag:
            return;
        default:
            out[item.key] = picojson::value(
                static_cast<double>(ReadLittleEndian(data, static_cast<std::size_t>(item.value))));
    }
}

}  // namespace

std::string NumberedKey(const MediaItem& item, int n) {
    char digits[4];
    // The remainder keeps the number within the four-character buffer: 7 gives "07", while 100
    // would give "00".
    std::snprintf(digits, sizeof digits, "%02d", n % 100);
    return std::string(item.key) + digits;
}

const MediaItem* ReadMediaItems(const std::vector<MediaItem>& items,
                                const std::map<std::uint8_t, const std::uint8_t*>& record,
                                picojson::object& out, int numbered) {
    for (const MediaItem& item : items) {
        if (item.value == MediaValue::SetFlag) continue;
        const auto found = record.find(item.id);
        // A number item shorter than its width would have its value made up
        // of bytes that are not its own.
        const std::size_t len = found == record.end() ? 0 : found->second[1];
        // A longer item is accepted, and a Word takes just the first two of its data bytes.
        const bool usable = found != record.end() && len >= Width(item, numbered);
        if (!usable) {
            if (item.required) return &item;
            continue;
        }
        // The mapped pointer is at the id byte, so the data begins two bytes on, after the length.
        SetItem(item, found->second + 2, len, numbered, out);
    }
    return nullptr;
}

}  // namespace PrinterLib
