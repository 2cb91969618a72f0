#pragma once

#include <picojson.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/String.h"

namespace PrinterLib {

// How an item of a media parameter record holds its value: unsigned, least
// significant byte first, or the item's bytes as text.
enum class MediaValue { Byte = 1, Word = 2, Dword = 4, Text = 0 };

// One item of a media parameter record and the JSON member it stands for.
struct MediaItem {
    std::uint8_t id;
    const char* key;
    MediaValue value;
    const char* missing;  // logged when the item is absent; null: optional

    // Items the reads and the writes treat apart from the rest.
    static constexpr std::uint8_t kPressureRollerLoad = 0x14;     // written on its own
    static constexpr std::uint8_t kRegisteredFlag = 0x26;         // a written bank is registered
    static constexpr std::uint8_t kColorShadingReduction = 0x4A;  // only some models have it
};

// The items of a bank's media parameters, in the order they are looked up.
const std::vector<MediaItem>& BankMediaItems();
// The items of a base medium's default parameters, in lookup order ("BaseMedia"
// comes from the reply, not an item). withColorShading: the model has item
// 0x4A, which is then required.
std::vector<MediaItem> DefaultMediaItems(bool withColorShading);

// Takes items, in order, from record (MediaInfoParser::Parse of the bytes)
// into out. Returns the first required item that is absent or shorter than
// its value, with the items before it already in out; null when all are
// read. An optional item absent or too short is left out.
const MediaItem* ReadMediaItems(const std::vector<MediaItem>& items,
                                const std::map<std::uint8_t, const std::uint8_t*>& record,
                                picojson::object& out);

}  // namespace PrinterLib
