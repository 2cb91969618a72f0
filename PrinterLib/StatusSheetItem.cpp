// The status-sheet decoder: each item of a category's reply field into its
// JSON member, by the category's descriptors. Every read is checked against the
// item's own data, which is checked against the bytes left in the field.
#include <algorithm>
#include <cstdio>

#include "PrinterLib/LittleEndian.h"
#include "PrinterLib/StatusSheet.h"
#include "support/String.h"

namespace PrinterLib {

namespace {

namespace Type = StatusSheetItemType;
namespace Order = StatusSheetOrder;

using ItemResult = StatusSheet::ItemResult;

constexpr std::size_t kItemHeader = 2;  // item number, data length
constexpr std::size_t kMaxNumberSize = 8;

// The bytes, each printed with format and cut to width characters.
std::string FormatBytes(const std::uint8_t* bytes, std::size_t count, const char* format,
                        std::size_t width) {
    std::string out;
    out.reserve(count * width);
    char piece[8];
    for (std::size_t i = 0; i < count; ++i) {
        const int n = std::snprintf(piece, sizeof piece, format, static_cast<unsigned>(bytes[i]));
        out.append(piece, std::min(width, static_cast<std::size_t>(n > 0 ? n : 0)));
    }
    return out;
}

std::uint64_t BigEndian(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Two's complement over size bytes, the sign in the last one.
double SignedLittleEndian(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const std::uint64_t value = ReadLittleEndian(bytes, size);
    if ((bytes[size - 1] & 0x80) == 0) return static_cast<double>(value);
    if (size == kMaxNumberSize) return static_cast<double>(static_cast<std::int64_t>(value));
    return static_cast<double>(static_cast<std::int64_t>(value) -
                               (static_cast<std::int64_t>(1) << (8 * size)));
}

int HexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One character per complete pair of hexadecimal digits; a pair that is not
// one gives the character of code 0.
std::string HexTextToBytes(const std::uint8_t* chars, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const int high = HexDigit(chars[i]);
        const int low = HexDigit(chars[i + 1]);
        out += static_cast<char>(high < 0 || low < 0 ? 0 : high * 16 + low);
    }
    return out;
}

// The management program gets valid UTF-8 whatever the printer sent.
picojson::value Text(const std::string& text) {
    return picojson::value(ReplaceInvalidUtf8(text, "?"));
}

picojson::value Number(double value) { return picojson::value(value); }

// The element at position p of an item's data (length bytes), or null when
// it would lie outside the data.
picojson::value DecodeElement(std::int32_t type, const std::uint8_t* data, std::size_t length,
                              std::size_t size, std::size_t p) {
    if (type == Type::kBits) {
        if (p / 8 >= length) return picojson::value();
        return picojson::value(((data[p / 8] >> (p % 8)) & 1) != 0);
    }
    if (type == Type::kFlag) {
        if (p >= length) return picojson::value();
        return picojson::value(data[p] != 0);
    }
    if (p * size + size > length) return picojson::value();
    const std::uint8_t* e = data + p * size;
    char text[32];
    switch (type) {
        case Type::kText:
            return Text(std::string(reinterpret_cast<const char*>(e),
                                    static_cast<std::size_t>(std::find(e, e + size, 0) - e)));
        case Type::kUnsigned:
        case Type::kUnsignedLittleEndian:
            if (size > kMaxNumberSize) return picojson::value();
            return Number(static_cast<double>(ReadLittleEndian(e, size)));
        case Type::kSigned:
            if (size > kMaxNumberSize) return picojson::value();
            return Number(SignedLittleEndian(e, size));
        case Type::kSignedInteger:
            if (size != 1 && size != 2 && size != 4 && size != 8) return Number(0);
            return Number(SignedLittleEndian(e, size));
        case Type::kBigEndian:
            if (size > kMaxNumberSize) return picojson::value();
            return Number(static_cast<double>(BigEndian(e, size)));
        case Type::kDateDigits:
            return picojson::value(FormatBytes(e, size, "%02d", 3));
        case Type::kTwoDigits:
            return picojson::value(FormatBytes(e, size, "%02d", 2));
        case Type::kIPv4:
            std::snprintf(text, sizeof text, "%03d.%03d.%03d.%03d", e[0], e[1], e[2], e[3]);
            return picojson::value(std::string(text));
        case Type::kNumberArray: {
            picojson::array numbers;
            for (std::size_t i = 0; i < size; ++i) numbers.push_back(Number(e[i]));
            return picojson::value(std::move(numbers));
        }
        case Type::kHexBytes:
            return picojson::value(FormatBytes(e, size, "%02X", 2));
        case Type::kHexText:
            return Text(HexTextToBytes(e, size));
        case Type::kMacAddress:
            std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", e[0], e[1], e[2],
                          e[3], e[4], e[5]);
            return picojson::value(std::string(text));
        default:
            return picojson::value();
    }
}

bool IsOneOf(std::int32_t type, std::initializer_list<std::int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The positions an array of n elements of type is output in. Positions a
// fixed order names beyond n are left out.
std::vector<std::size_t> ElementOrder(std::int32_t type, std::int32_t order, std::size_t n) {
    auto has = [order](std::int32_t flag) { return (order & flag) != 0; };
    const bool permutes = IsOneOf(type, {Type::kText, Type::kUnsigned, Type::kDateDigits});
    std::vector<std::size_t> positions;
    auto fixed = [&positions, n](std::initializer_list<std::size_t> listed) {
        for (std::size_t p : listed) {
            if (p < n) positions.push_back(p);
        }
    };
    if (has(Order::kReversed) && !IsOneOf(type, {Type::kIPv4, Type::kHexText, Type::kMacAddress})) {
        for (std::size_t p = n; p-- > 0;) positions.push_back(p);
    } else if (has(Order::kPairsFromEnd) &&
               IsOneOf(type, {Type::kText, Type::kUnsigned, Type::kDateDigits, Type::kHexBytes})) {
        // With an odd count the first element is left alone at the end.
        for (std::size_t end = n; end > 0; end = end >= 2 ? end - 2 : 0) {
            if (end >= 2) positions.push_back(end - 2);
            positions.push_back(end - 1);
        }
    } else if (permutes &&
               (has(Order::kFirstTwoLastSwapped) || has(Order::kFirstTwoLastSwappedToo))) {
        fixed({2, 3, 4, 5, 1, 0});
    } else if (permutes && has(Order::kFirstTwoLast)) {
        fixed({2, 3, 4, 5, 0, 1});
    } else if (permutes && has(Order::kFirstTwoLastOfThree)) {
        fixed({2, 0, 1});
    } else if (type == Type::kBits && has(Order::kWithoutFirstAndSixth)) {
        for (std::size_t p = 0; p < n; ++p) {
            if (p != 0 && p != 5) positions.push_back(p);
        }
    } else {
        for (std::size_t p = 0; p < n; ++p) positions.push_back(p);
    }
    return positions;
}

bool IsKnownType(std::int32_t type) { return type >= 0 && type <= Type::kLast; }

// The element size a type uses: fixed for three types, else the descriptor's.
std::int64_t ElementSize(const StatusSheetItemDescriptor& d) {
    if (d.type == Type::kDateDigits || d.type == Type::kMacAddress) return 6;
    if (d.type == Type::kIPv4) return 4;
    return d.elementSize;
}

const StatusSheetItemDescriptor* FindDescriptor(const StatusSheetCategory& category,
                                                std::uint8_t id) {
    for (const StatusSheetItemDescriptor& d : category.items) {
        if (d.itemId == id) return &d;
    }
    return nullptr;
}

// "value" of an item of length data bytes by its descriptor; false when
// the descriptor cannot be applied.
bool DecodeValue(const StatusSheetItemDescriptor& d, const std::uint8_t* data, std::size_t length,
                 picojson::value& value) {
    const std::int64_t l = static_cast<std::int64_t>(length);
    std::int64_t size = ElementSize(d);
    std::int64_t count = d.count;
    if (count < 0 || size < 0) return false;
    bool single = false;
    if (count > 0) {
        if (size == 0) size = l / count;
        const bool fits = d.type == Type::kBits ? count <= 8 * l : count * size == l;
        if (!fits) return true;
        single = count == 1;
    } else {
        if (d.type == Type::kBits || size == 0) return false;
        count = l / size;
        if (count * size != l) return true;
    }
    const auto s = static_cast<std::size_t>(size);
    if (single) {
        if (d.type == Type::kNumberArray) return false;
        if (IsKnownType(d.type)) value = DecodeElement(d.type, data, length, s, 0);
        return true;
    }
    if (!IsKnownType(d.type)) return true;
    picojson::array elements;
    for (std::size_t p : ElementOrder(d.type, d.order, static_cast<std::size_t>(count))) {
        elements.push_back(DecodeElement(d.type, data, length, s, p));
    }
    value = picojson::value(std::move(elements));
    return true;
}

}  // namespace

StatusSheet::ItemResult StatusSheet::DecodeCategoryItem(const std::uint8_t* item,
                                                        std::size_t available,
                                                        const StatusSheetCategory& category,
                                                        Entry& entry, int& consumed) {
    if (!entry.second.is<picojson::object>()) return ItemResult::kNotAnObject;
    consumed = 0;
    // An item cut short by the end of the field gives up the category: its
    // length byte, or its data, would come from beyond the reply.
    if (available < kItemHeader) return ItemResult::kRefused;
    const std::size_t length = item[1];
    if (kItemHeader + length > available) return ItemResult::kRefused;

    entry.first = MemberKey(item[0]);
    consumed = static_cast<int>(kItemHeader + length);
    const std::uint8_t* data = item + kItemHeader;
    picojson::object& member = entry.second.get<picojson::object>();
    member["rawValue"] = picojson::value(FormatBytes(data, length, "%02X", 2));
    picojson::value value;
    const StatusSheetItemDescriptor* d = FindDescriptor(category, item[0]);
    if (d != nullptr && !DecodeValue(*d, data, length, value)) return ItemResult::kRefused;
    member["value"] = std::move(value);
    return ItemResult::kDecoded;
}

StatusSheet::ItemResult StatusSheet::DecodeCategory(const std::vector<std::uint8_t>& field,
                                                    const StatusSheetCategory& category,
                                                    picojson::object& items) {
    std::size_t at = 0;
    while (at < field.size()) {
        Entry item{std::string(), picojson::value(picojson::object())};
        int consumed = 0;
        const ItemResult rc =
            DecodeCategoryItem(field.data() + at, field.size() - at, category, item, consumed);
        if (rc != ItemResult::kDecoded) return rc;
        at += static_cast<std::size_t>(consumed);
        items.emplace(std::move(item.first), std::move(item.second));
    }
    return ItemResult::kDecoded;
}

}  // namespace PrinterLib
