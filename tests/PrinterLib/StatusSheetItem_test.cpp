/*
 * Checks how StatusSheet turns raw item bytes into JSON. An item is an id byte, a size byte and
 * that many data bytes; DecodeCategoryItem finds the descriptor for the id, fills an entry with a
 * key such as 01h, the raw bytes in hexadecimal and the decoded value, and reports how many bytes
 * it used. DecodeCategory does this for a whole field, collects the entries in one object and
 * gives up when an item is refused. A table covers types and orders; the tests after it cover
 * keys, truncated input and whole fields.
 */
#include <gtest/gtest.h>
#include <picojson.h>

#include <memory>
#include <string>
#include <vector>

#include "PrinterLib/StatusSheet.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ItemResult = StatusSheet::ItemResult;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The characters of a literal, zero bytes inside it included.
template <std::size_t N>
Bytes Chars(const char (&s)[N]) {
    // N counts the terminating zero, so one is taken off. A length found by looking for the first
    // zero would stop inside a text such as the one in TextArray.
    return Bytes(s, s + N - 1);
}

// Six 6-byte elements whose first byte is their position: their type-3 texts
// are "0N0000000000".
Bytes SixDates() {
    Bytes out;
    for (std::uint8_t p = 0; p < 6; ++p) out.insert(out.end(), {p, 0, 0, 0, 0, 0});
    return out;
}

// Eight 9-byte texts "T0" .. "T7", zero-filled.
Bytes EightTexts() {
    Bytes out;
    // Each text is padded to 9 bytes, so the 72 bytes make up the 8 elements of size 9 that
    // TextPairsFromEnd asks for.
    for (char p = '0'; p < '8'; ++p)
        out.insert(out.end(), {'T', std::uint8_t(p), 0, 0, 0, 0, 0, 0, 0});
    return out;
}

// Puts the id and size bytes in front of the data. The size is a single byte, so data must stay
// within 255 bytes; a longer vector would be announced with its length modulo 256.
Bytes Item(std::uint8_t id, const Bytes& data) {
    Bytes out = {id, static_cast<std::uint8_t>(data.size())};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A nullptr value and the text "null" differ: with nullptr the item is refused, with "null" it is
// decoded but yields no value, as for 17 bytes of 9-byte elements or an unknown type.
struct DecodeCase {
    // Used unchanged as the test name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* label;
    // A count of 0 derives the number of elements from the data length: 8 bytes of size 4 give 2.
    // Order 8 puts six elements in the sequence 2, 3, 4, 5, 1, 0; with four elements the missing
    // positions 4 and 5 are skipped, leaving 2, 3, 1, 0. Reversal wins when it is combined with
    // another order. Some types ignore orders: signed numbers keep their sequence under 8, IPv4
    // under 1.
    StatusSheetItemDescriptor descriptor;  // for item 01h
    // Types 1, 2, 7 and 10 read the least significant byte first, type 9 the most significant: 34h
    // 12h is 1234h = 4660 for type 1 and 3412h = 13330 for type 9. In type 4 the byte 7Bh prints
    // as 123 and keeps only 12, while type 3 keeps all three digits of 100.
    Bytes data;
    const char* value;  // JSON text; null for a refused item
};

// item (type, count, elementSize, order); see StatusSheetCategory.h.
const DecodeCase kCases[] = {
    // Texts: cut at the first zero byte, each element at most its size.
    {"TextArray",
     {0x01, 0, 0, 9, 0},
     Concat({Chars("AB\0CDEFGH"), Chars("123456789")}),
     R"(["AB","123456789"])"},
    {"TextArrayOfWrongLength", {0x01, 0, 0, 9, 0}, Bytes(17, 'x'), "null"},
    {"TextArrayEmpty", {0x01, 0, 0, 9, 0}, {}, "[]"},
    {"TextWhole", {0x01, 0, 1, 0, 0}, Chars("VT-K4700"), R"("VT-K4700")"},
    {"TextKeepsUtf8", {0x01, 0, 1, 0, 0}, Chars("caf\xC3\xA9"), "\"caf\xC3\xA9\""},
    {"TextNotUtf8", {0x01, 0, 1, 0, 0}, Chars("caf\xE9!"), R"("caf?!")"},
    {"TextPairsFromEnd",
     {0x01, 0, 8, 9, 4},
     EightTexts(),
     R"(["T6","T7","T4","T5","T2","T3","T0","T1"])"},
    // Unsigned, signed, big-endian numbers.
    {"Unsigned", {0x01, 1, 1, 2, 0}, {0x34, 0x12}, "4660"},
    {"UnsignedOfWrongLength", {0x01, 1, 1, 2, 0}, {0x34, 0x12, 0x00}, "null"},
    {"UnsignedEmpty", {0x01, 1, 1, 0, 0}, {}, "0"},
    {"UnsignedEightBytes", {0x01, 1, 1, 8, 0}, {0, 0, 0, 0, 0, 0, 0x20, 0}, "9007199254740992"},
    {"UnsignedWiderThanEightBytes", {0x01, 1, 1, 9, 0}, Bytes(9, 0xFF), "null"},
    {"UnsignedReversed", {0x01, 1, 0, 1, 1}, {1, 2, 3}, "[3,2,1]"},
    {"UnsignedFirstTwoLastSwapped", {0x01, 1, 6, 1, 8}, {0, 1, 2, 3, 4, 5}, "[2,3,4,5,1,0]"},
    {"UnsignedFirstTwoLastOfThree", {0x01, 1, 0, 1, 64}, {0, 1, 2, 3}, "[2,0,1]"},
    {"UnsignedOrderNamesMissingPositions", {0x01, 1, 0, 1, 8}, {0, 1, 2, 3}, "[2,3,1,0]"},
    {"UnsignedOrderOfThreeWithTwo", {0x01, 1, 0, 1, 64}, {0, 1}, "[0,1]"},
    {"UnsignedPairsFromEndOddCount", {0x01, 1, 0, 1, 4}, {0, 1, 2, 3, 4}, "[3,4,1,2,0]"},
    {"Signed", {0x01, 2, 1, 2, 0}, {0xFE, 0xFF}, "-2"},
    {"SignedThreeBytes", {0x01, 2, 1, 3, 0}, {0x00, 0x00, 0x80}, "-8388608"},
    {"SignedEightBytes", {0x01, 2, 1, 8, 0}, Bytes(8, 0xFF), "-1"},
    {"SignedIgnoresPermutations", {0x01, 2, 0, 1, 8}, {0, 1, 2, 3, 4, 5}, "[0,1,2,3,4,5]"},
    {"SignedInteger", {0x01, 7, 1, 1, 0}, {0xFE}, "-2"},
    {"SignedIntegerFourBytes", {0x01, 7, 1, 4, 0}, {0x00, 0x00, 0x00, 0x80}, "-2147483648"},
    {"SignedIntegerOfThreeBytes", {0x01, 7, 1, 3, 0}, {0xFF, 0xFF, 0xFF}, "0"},
    {"BigEndian", {0x01, 9, 1, 2, 0}, {0x34, 0x12}, "13330"},
    {"BigEndianReversedArray", {0x01, 9, 2, 2, 1}, {0x00, 0x01, 0x00, 0x02}, "[2,1]"},
    {"UnsignedLittleEndianArray", {0x01, 10, 0, 4, 0}, {1, 0, 0, 0, 2, 0, 0, 0}, "[1,2]"},
    {"UnsignedLittleEndianIgnoresPairs", {0x01, 10, 0, 1, 4}, {1, 2, 3, 4}, "[1,2,3,4]"},
    // Date digits: six bytes, "%02d" each.
    {"DateDigits", {0x01, 3, 1, 6, 0}, {0x18, 0x05, 0x1F, 0x0D, 0x2D, 0x00}, R"("240531134500")"},
    {"DateDigitsOfAHundred", {0x01, 3, 1, 6, 0}, {0x64, 0, 0, 0, 0, 0}, R"("1000000000000")"},
    {"DateDigitsSizeIsFixed", {0x01, 3, 1, 2, 0}, {1, 2, 3, 4, 5, 6}, R"("010203040506")"},
    {"DateDigitsFirstTwoLastSwapped",
     {0x01, 3, 0, 6, 8},
     SixDates(),
     R"(["020000000000","030000000000","040000000000","050000000000","010000000000","000000000000"])"},
    {"DateDigitsFirstTwoLastToo",
     {0x01, 3, 0, 6, 16},
     SixDates(),
     R"(["020000000000","030000000000","040000000000","050000000000","010000000000","000000000000"])"},
    {"DateDigitsFirstTwoLast",
     {0x01, 3, 0, 6, 32},
     SixDates(),
     R"(["020000000000","030000000000","040000000000","050000000000","000000000000","010000000000"])"},
    {"DateDigitsReversedGoesFirst",
     {0x01, 3, 0, 6, 1 | 32},
     SixDates(),
     R"(["050000000000","040000000000","030000000000","020000000000","010000000000","000000000000"])"},
    {"DateDigitsPairsFromEnd",
     {0x01, 3, 0, 6, 4},
     SixDates(),
     R"(["040000000000","050000000000","020000000000","030000000000","000000000000","010000000000"])"},
    // Two digits per byte, the first two of "%02d".
    {"TwoDigits", {0x01, 4, 1, 2, 0}, {0x05, 0x7B}, R"("0512")"},
    {"TwoDigitsLongElement", {0x01, 4, 1, 0, 0}, Bytes(9, 0x07), R"("070707070707070707")"},
    // IPv4: four bytes whatever the size says; no order honoured.
    {"IPv4", {0x01, 5, 1, 4, 0}, {0xC0, 0xA8, 0x01, 0x0A}, R"("192.168.001.010")"},
    {"IPv4SizeIsFixed", {0x01, 5, 1, 9, 0}, {0x0A, 0, 0, 1}, R"("010.000.000.001")"},
    {"IPv4ArrayIgnoresReversed",
     {0x01, 5, 0, 0, 1},
     {10, 0, 0, 1, 10, 0, 0, 2},
     R"(["010.000.000.001","010.000.000.002"])"},
    // Bits, least significant first.
    {"Bits",
     {0x01, 6, 10, 0, 0},
     {0x21, 0x02},
     "[true,false,false,false,false,true,false,false,false,true]"},
    {"BitsWithoutFirstAndSixth",
     {0x01, 6, 10, 0, 2},
     {0x21, 0x02},
     "[false,false,false,false,false,false,false,true]"},
    {"BitsReversed",
     {0x01, 6, 10, 0, 1 | 2},
     {0x21, 0x02},
     "[true,false,false,false,true,false,false,false,false,true]"},
    {"BitsSingle", {0x01, 6, 1, 0, 0}, {0x01}, "true"},
    {"BitsMoreThanTheData", {0x01, 6, 17, 0, 0}, {0xFF, 0xFF}, "null"},
    // Flags: one byte each, true when not zero.
    {"Flags", {0x01, 8, 3, 1, 0}, {0x00, 0x05, 0xFF}, "[false,true,true]"},
    {"Flag", {0x01, 8, 1, 1, 0}, {0x02}, "true"},
    {"FlagWithoutData", {0x01, 8, 1, 0, 0}, {}, "null"},
    {"FlagsWithoutData", {0x01, 8, 2, 0, 0}, {}, "[null,null]"},
    // Number arrays: only as array elements.
    {"NumberArrays", {0x01, 11, 2, 3, 0}, {1, 2, 3, 4, 5, 6}, "[[1,2,3],[4,5,6]]"},
    {"NumberArraysReversed", {0x01, 11, 2, 3, 1}, {1, 2, 3, 4, 5, 6}, "[[4,5,6],[1,2,3]]"},
    {"NumberArraySingle", {0x01, 11, 1, 3, 0}, {1, 2, 3}, nullptr},
    // Hexadecimal bytes and hexadecimal text.
    {"HexBytes", {0x01, 12, 1, 0, 0}, {0x00, 0xAB, 0x7F}, R"("00AB7F")"},
    {"HexBytesPairsFromEnd",
     {0x01, 12, 0, 1, 4},
     {0x01, 0x02, 0x03, 0x04},
     R"(["03","04","01","02"])"},
    {"HexText", {0x01, 13, 1, 5, 0}, Chars("41424"), R"("AB")"},
    {"HexTextLowerCase", {0x01, 13, 1, 4, 0}, Chars("6a4B"), R"("jK")"},
    {"HexTextNoDigit", {0x01, 13, 1, 2, 0}, Chars("4G"), R"("\u0000")"},
    {"HexTextHighByte", {0x01, 13, 1, 2, 0}, {'4', 0xB4}, R"("\u0000")"},
    {"HexTextKeepsUtf8", {0x01, 13, 1, 4, 0}, Chars("C3A9"), "\"\xC3\xA9\""},
    {"HexTextNotUtf8", {0x01, 13, 1, 6, 0}, Chars("41E942"), R"("A?B")"},
    {"HexTextIgnoresReversed", {0x01, 13, 0, 2, 1}, Chars("4142"), R"(["A","B"])"},
    // Hardware addresses: six bytes each.
    {"MacAddresses",
     {0x01, 14, 2, 0, 1},
     {0x00, 0x26, 0xAB, 0x01, 0x02, 0x03, 0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA},
     R"(["00:26:AB:01:02:03","FF:EE:DD:CC:BB:AA"])"},
    // Types the decoder does not know.
    {"UnknownTypeSingle", {0x01, 15, 1, 1, 0}, {0x01}, "null"},
    {"UnknownTypeArray", {0x01, 15, 0, 1, 0}, {0x01, 0x02}, "null"},
    {"NegativeType", {0x01, -1, 1, 1, 0}, {0x01}, "null"},
    // Descriptors that cannot be applied give up the category.
    {"DerivedCountWithoutSize", {0x01, 1, 0, 0, 0}, {0x01}, nullptr},
    {"DerivedCountOfBits", {0x01, 6, 0, 1, 0}, {0x01}, nullptr},
};

class StatusSheetItemTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(StatusSheetItemTest, DecodesByItsDescriptor) {
    const DecodeCase& c = GetParam();
    const StatusSheetCategory category{0x00, {c.descriptor}};
    const Bytes item = Item(0x01, c.data);
    // The second member has to be an object beforehand, since the decoder adds its members there
    // and answers kNotAnObject otherwise.
    StatusSheet::Entry entry("", picojson::value(picojson::object()));
    int consumed = 0;
    const ItemResult rc =
        StatusSheet::DecodeCategoryItem(item.data(), item.size(), category, entry, consumed);
    // A refused item has no value to compare, so the result code is the only check.
    if (c.value == nullptr) {
        EXPECT_EQ(rc, ItemResult::kRefused);
        return;
    }
    ASSERT_EQ(rc, ItemResult::kDecoded);
    EXPECT_EQ(entry.first, "01h");
    // The count takes in the id and size bytes: 2 data bytes use 4.
    EXPECT_EQ(consumed, static_cast<int>(item.size()));
    picojson::value expected;
    // parse returns an error text, empty on success, so a malformed expected value stops the test
    // here. Comparing parsed values makes spelling irrelevant: an escaped zero character in the
    // table matches a real zero byte.
    ASSERT_EQ(picojson::parse(expected, c.value), "") << c.value;
    EXPECT_EQ(entry.second.get("value"), expected) << entry.second.get("value").serialize();
}

INSTANTIATE_TEST_SUITE_P(EveryTypeAndOrder, StatusSheetItemTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StatusSheetItemKeyTest, KeyAndRawValueAreUpperCaseHexadecimal) {
    // An id and data with letter digits are needed to show the case: ABh, not abh.
    const StatusSheetCategory category{0x00, {{0xAB, 5, 1, 4, 0}}};
    const Bytes item = Item(0xAB, {0xC0, 0xA8, 0x01, 0x0A});
    StatusSheet::Entry entry("", picojson::value(picojson::object()));
    int consumed = 0;
    ASSERT_EQ(StatusSheet::DecodeCategoryItem(item.data(), item.size(), category, entry, consumed),
              ItemResult::kDecoded);
    EXPECT_EQ(entry.first, "ABh");
    EXPECT_EQ(entry.second.get("rawValue").get<std::string>(), "C0A8010A");
    EXPECT_EQ(entry.second.get<picojson::object>().size(), 2u);
}

TEST(StatusSheetItemKeyTest, ItemWithoutDescriptorKeepsItsRawBytes) {
    const StatusSheetCategory category{0x00, {{0x01, 1, 1, 1, 0}}};
    // An id without a descriptor is still decoded, so an unfamiliar item does not cost the rest of
    // its category.
    const Bytes item = Item(0x07, {0x00, 0x0F});
    StatusSheet::Entry entry("", picojson::value(picojson::object()));
    int consumed = 0;
    ASSERT_EQ(StatusSheet::DecodeCategoryItem(item.data(), item.size(), category, entry, consumed),
              ItemResult::kDecoded);
    EXPECT_EQ(entry.first, "07h");
    EXPECT_EQ(entry.second.get("rawValue").get<std::string>(), "000F");
    // get returns null for an absent member too, so this holds whether value is stored as null or
    // left out.
    EXPECT_TRUE(entry.second.get("value").is<picojson::null>());
    EXPECT_EQ(consumed, 4);
}

TEST(StatusSheetItemKeyTest, FirstDescriptorOfAnItemWins) {
    // The descriptors read the same two bytes in opposite byte order, so the result tells which
    // was used: 4660 from the first, 13330 from the second.
    const StatusSheetCategory category{0x00, {{0x01, 1, 1, 2, 0}, {0x01, 9, 1, 2, 0}}};
    const Bytes item = Item(0x01, {0x34, 0x12});
    StatusSheet::Entry entry("", picojson::value(picojson::object()));
    int consumed = 0;
    ASSERT_EQ(StatusSheet::DecodeCategoryItem(item.data(), item.size(), category, entry, consumed),
              ItemResult::kDecoded);
    EXPECT_EQ(entry.second.get("value").get<double>(), 4660);
}

TEST(StatusSheetItemKeyTest, EmptyItemHasAnEmptyRawValue) {
    const StatusSheetCategory category{0x00, {}};
    const Bytes item = Item(0x02, {});
    StatusSheet::Entry entry("", picojson::value(picojson::object()));
    int consumed = 0;
    ASSERT_EQ(StatusSheet::DecodeCategoryItem(item.data(), item.size(), category, entry, consumed),
              ItemResult::kDecoded);
    // Asking for a string means rawValue has to be present and empty; leaving it out would fail
    // here.
    EXPECT_EQ(entry.second.get("rawValue").get<std::string>(), "");
    EXPECT_EQ(consumed, 2);
}

TEST(StatusSheetItemKeyTest, EntryThatIsNoObjectIsLeftAlone) {
    const StatusSheetCategory category{0x00, {{0x01, 1, 1, 1, 0}}};
    const Bytes item = Item(0x01, {0x05});
    StatusSheet::Entry entry("", picojson::value(1.0));
    // Decoding this 3-byte item could not give 42, so finding it afterwards shows that nothing was
    // written.
    int consumed = 42;
    EXPECT_EQ(StatusSheet::DecodeCategoryItem(item.data(), item.size(), category, entry, consumed),
              ItemResult::kNotAnObject);
    EXPECT_EQ(consumed, 42);
    EXPECT_EQ(entry.first, "");
    EXPECT_EQ(entry.second, picojson::value(1.0));
}

// Each item is given exactly the bytes that are left, in a buffer of that
// size, so a read past them is a sanitizer fault.
TEST(StatusSheetItemKeyTest, ItemCutShortByTheFieldIsRefusedWithoutReadingPastIt) {
    // Type 0 with count 1 and size 0 takes the whole data as one text, whatever its length, so the
    // refusals below come from the missing bytes.
    const StatusSheetCategory category{0x00, {{0x01, 0, 1, 0, 0}}};
    // Cut after the id, after a size of 3, and after two of the three data bytes.
    const std::vector<Bytes> cut = {{0x01}, {0x01, 0x03}, {0x01, 0x03, 'a', 'b'}};
    for (const Bytes& bytes : cut) {
        const auto heap = std::make_unique<std::uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), heap.get());
        StatusSheet::Entry entry("", picojson::value(picojson::object()));
        int consumed = 0;
        EXPECT_EQ(
            StatusSheet::DecodeCategoryItem(heap.get(), bytes.size(), category, entry, consumed),
            ItemResult::kRefused)
            << bytes.size();
        EXPECT_EQ(consumed, 0);
    }
}

TEST(StatusSheetCategoryDecodeTest, FirstOccurrenceOfAnItemStays) {
    const StatusSheetCategory category{0x00, {{0x02, 1, 1, 1, 0}}};
    // The field is 02 01 01, 03 00, 02 01 09: id 02h comes twice, and the later 9 must not replace
    // the 1.
    const Bytes field = Concat({Item(0x02, {0x01}), Item(0x03, {}), Item(0x02, {0x09})});
    picojson::object items;
    ASSERT_EQ(StatusSheet::DecodeCategory(field, category, items), ItemResult::kDecoded);
    // Checked before the lookups, because operator[] would add a missing key. Item 03h counts
    // although it is empty and has no descriptor.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items["02h"].get("value").get<double>(), 1);
    EXPECT_EQ(items["02h"].get("rawValue").get<std::string>(), "01");
}

TEST(StatusSheetCategoryDecodeTest, TrailingFragmentGivesUpTheCategory) {
    const StatusSheetCategory category{0x00, {}};
    picojson::object items;
    // The fragment is an id without its size byte; the complete item in front of it does not save
    // the category.
    EXPECT_EQ(StatusSheet::DecodeCategory(Concat({Item(0x01, {0x01}), {0x02}}), category, items),
              ItemResult::kRefused);
    // Gives the second run an empty object, whatever the refused one left behind. Its fragment
    // announces 9 bytes and brings one.
    items.clear();
    EXPECT_EQ(StatusSheet::DecodeCategory(Concat({Item(0x01, {0x01}), {0x02, 0x09, 0x00}}),
                                          category, items),
              ItemResult::kRefused);
}

TEST(StatusSheetCategoryDecodeTest, RefusedItemGivesUpTheCategory) {
    // Type 11 with count 1 is refused, as in NumberArraySingle, although the item's bytes are
    // complete. A descriptor that cannot be applied thus ends the category just as missing bytes
    // do.
    const StatusSheetCategory category{0x00, {{0x05, 11, 1, 2, 0}}};
    picojson::object items;
    EXPECT_EQ(
        StatusSheet::DecodeCategory(Concat({Item(0x01, {}), Item(0x05, {1, 2})}), category, items),
        ItemResult::kRefused);
}

TEST(StatusSheetCategoryDecodeTest, EmptyFieldIsAnEmptyCategory) {
    picojson::object items;
    // No bytes means no items, not a truncated one, so the result is kDecoded.
    EXPECT_EQ(StatusSheet::DecodeCategory({}, StatusSheetCategory{0x00, {}}, items),
              ItemResult::kDecoded);
    EXPECT_TRUE(items.empty());
}

}  // namespace
}  // namespace PrinterLib
