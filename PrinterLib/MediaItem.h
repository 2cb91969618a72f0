#pragma once

#include <picojson.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/String.h"

namespace PrinterLib {

// How an item of a media parameter record holds its value: unsigned, least
// significant byte first; the item's bytes as text; one byte for each of
// the numbered members ("DryTime01", "DryTime02", ...); or, for a write
// only, the one byte 01 that no member supplies.
enum class MediaValue { Byte = 1, Word = 2, Dword = 4, Text = 0, Numbered = -1, SetFlag = -2 };

// One item of a media parameter record and the JSON member it stands for.
// A family's media tables are lists of these, in the order the items are
// looked up or written.
struct MediaItem {
    std::uint8_t id;
    const char* key;  // the member; a numbered item's members append "01" to the count
    MediaValue value;
    const char* missing;   // logged when a required item is absent; null: no line
    bool required = true;  // an absent optional item is left out
};

// Takes items, in order, from record (MediaInfoParser::Parse of the bytes)
// into out. Returns the first required item that is absent or shorter than
// its value, with the items before it already in out; null when all are
// read. An optional item absent or too short is left out. numbered: the
// count of values of a Numbered item. SetFlag items are not read.
const MediaItem* ReadMediaItems(const std::vector<MediaItem>& items,
                                const std::map<std::uint8_t, const std::uint8_t*>& record,
                                picojson::object& out, int numbered = 0);

// The member of value n (1 to the count) of a numbered item: its key and n
// as two decimal digits.
std::string NumberedKey(const MediaItem& item, int n);

}  // namespace PrinterLib
