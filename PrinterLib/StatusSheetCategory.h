#pragma once

#include <cstdint>
#include <vector>

namespace PrinterLib {

// Decoding types of a status-sheet item (StatusSheetItemDescriptor::type).
// Any other value decodes to JSON null.
namespace StatusSheetItemType {
inline constexpr std::int32_t kText = 0;           // bytes up to the first zero byte
inline constexpr std::int32_t kUnsigned = 1;       // unsigned little-endian
inline constexpr std::int32_t kSigned = 2;         // two's complement little-endian
inline constexpr std::int32_t kDateDigits = 3;     // six bytes as "%02d" each (6 bytes fixed)
inline constexpr std::int32_t kTwoDigits = 4;      // each byte's first two "%02d" digits
inline constexpr std::int32_t kIPv4 = 5;           // "%03d.%03d.%03d.%03d" (4 bytes fixed)
inline constexpr std::int32_t kBits = 6;           // one bool per bit, least significant first
inline constexpr std::int32_t kSignedInteger = 7;  // signed little-endian of 1, 2, 4 or 8 bytes
inline constexpr std::int32_t kFlag = 8;           // one bool per byte: not zero
inline constexpr std::int32_t kBigEndian = 9;      // unsigned big-endian
inline constexpr std::int32_t kUnsignedLittleEndian = 10;  // decoded as kUnsigned
inline constexpr std::int32_t kNumberArray = 11;  // one number per byte; array elements only
inline constexpr std::int32_t kHexBytes = 12;     // "%02X" per byte
inline constexpr std::int32_t kHexText = 13;      // character pairs read as hexadecimal
inline constexpr std::int32_t kMacAddress = 14;   // "%02X:...:%02X" (6 bytes fixed)
inline constexpr std::int32_t kLast = kMacAddress;
}  // namespace StatusSheetItemType

// Element orders of array values (StatusSheetItemDescriptor::order), by
// the positions they output. Each type honours only some flags; of those
// set, the first in the order kReversed, kPairsFromEnd,
// kFirstTwoLastSwapped, kFirstTwoLastSwappedToo, kFirstTwoLast,
// kFirstTwoLastOfThree, kWithoutFirstAndSixth decides.
namespace StatusSheetOrder {
inline constexpr std::int32_t kStored = 0;
inline constexpr std::int32_t kReversed = 1;                 // n-1, .., 0
inline constexpr std::int32_t kWithoutFirstAndSixth = 2;     // 0, .., n-1 without 0 and 5
inline constexpr std::int32_t kPairsFromEnd = 4;             // n-2, n-1, n-4, n-3, .., 0, 1
inline constexpr std::int32_t kFirstTwoLastSwapped = 8;      // 2, 3, 4, 5, 1, 0
inline constexpr std::int32_t kFirstTwoLastSwappedToo = 16;  // 2, 3, 4, 5, 1, 0
inline constexpr std::int32_t kFirstTwoLast = 32;            // 2, 3, 4, 5, 0, 1
inline constexpr std::int32_t kFirstTwoLastOfThree = 64;     // 2, 0, 1
}  // namespace StatusSheetOrder

// The words a family's table rows are written in, beside the type and
// order names: {item, type, count, element size, order}.
namespace StatusSheetRow {
inline constexpr std::int32_t kOne = 1;    // count: a single value
inline constexpr std::int32_t kAll = 0;    // count: an array of what the length holds
inline constexpr std::int32_t kWhole = 0;  // element size: the whole data is the one element
inline constexpr std::int32_t kAsStored = StatusSheetOrder::kStored;
}  // namespace StatusSheetRow

// How one item number of one category is decoded. count: 1 a single value,
// 2 or more an array of that many elements, 0 an array of as many elements
// as the data length holds. elementSize: bytes per element, 0 derived from
// the length and count; fixed for kDateDigits, kIPv4 and kMacAddress.
// Neither is negative.
struct StatusSheetItemDescriptor {
    std::uint8_t itemId;
    std::int32_t type;
    std::int32_t count;
    std::int32_t elementSize;
    std::int32_t order;
};

inline bool operator==(const StatusSheetItemDescriptor& a, const StatusSheetItemDescriptor& b) {
    return a.itemId == b.itemId && a.type == b.type && a.count == b.count &&
           a.elementSize == b.elementSize && a.order == b.order;
}
inline bool operator!=(const StatusSheetItemDescriptor& a, const StatusSheetItemDescriptor& b) {
    return !(a == b);
}

// One information category the printer is asked for, with the descriptors
// of its items in table order (the first one with an item's number is used).
struct StatusSheetCategory {
    std::uint8_t code;
    std::vector<StatusSheetItemDescriptor> items;
};

inline bool operator==(const StatusSheetCategory& a, const StatusSheetCategory& b) {
    return a.code == b.code && a.items == b.items;
}
inline bool operator!=(const StatusSheetCategory& a, const StatusSheetCategory& b) {
    return !(a == b);
}

// The categories of one model, in the order they are requested.
using StatusSheetTable = std::vector<StatusSheetCategory>;

}  // namespace PrinterLib
