/*
 * Checks how a PrinterRecord turns its media_id bytes into text and takes them back from text, and
 * that a new record starts out empty. Plain value tests: no database is involved.
 */
#include "db/PrinterRecord.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PrinterRecordTest, MediaIdTextIsTheFirstByteInUpperCaseHex) {
    // Two digits always, so a zero byte gives "00" and stays distinct from no bytes at all, which
    // gives "".
    const std::pair<Bytes, const char*> cases[] = {
        {{}, ""}, {{0x0A, 0x01}, "0A"}, {{0xFF}, "FF"}, {{0x00, 0xAB, 0xCD}, "00"}};
    for (const auto& [bytes, text] : cases) {
        VerrinDB::PrinterRecord record;
        record.media_id = bytes;
        EXPECT_EQ(record.GetMediaIDText(), text);
    }
}

TEST(PrinterRecordTest, SetMediaIdTextChangesOnlyTheFirstByte) {
    struct Case {
        Bytes before;
        const char* text;
        Bytes after;
    };
    // The text is read as a hexadecimal int and its low byte stored: "0x1FF" is 511, so 0xFF goes
    // in and the second byte stays 0x01. An empty media_id grows to one byte. "80000000" is one
    // past the largest int and changes nothing, while "-80000000" just fits and has a low byte of
    // 0.
    const Case cases[] = {
        {{0x0A, 0x01}, "1f", {0x1F, 0x01}},
        {{}, "7", {0x07}},
        {{0x0A, 0x01}, "0x1FF", {0xFF, 0x01}},
        {{0x0A}, "  2b", {0x2B}},  // leading blanks
        {{0x0A}, "3czz", {0x3C}},  // stops at the first non-digit
        {{0x0A}, "-1", {0xFF}},    // the low byte of a negative value
        {{0x0A}, "+10", {0x10}},
        {{0x0A}, "7FFFFFFF", {0xFF}},   // the largest int
        {{0x0A}, "-80000000", {0x00}},  // the smallest int
        {{0x0A}, "0x", {0x00}},         // as std::stoi: the "0" is read
        // Nothing changes:
        {{0x0A, 0x01}, "", {0x0A, 0x01}},
        {{}, "", {}},
        {{0x0A}, "xyz", {0x0A}},
        {{}, "xyz", {}},
        {{0x0A}, "80000000", {0x0A}},  // beyond int
        {{0x0A}, "FFFFFFFFFFFFFFFFFF", {0x0A}},
        {{0x0A}, " ", {0x0A}},
    };
    for (const Case& c : cases) {
        VerrinDB::PrinterRecord record;
        record.media_id = c.before;
        record.SetMediaIDText(c.text);
        // Quoted in the failure message so that the empty and blank texts can be told apart.
        EXPECT_EQ(record.media_id, c.after) << '"' << c.text << '"';
    }
}

TEST(PrinterRecordTest, DefaultRecordIsEmpty) {
    const VerrinDB::PrinterRecord record;
    EXPECT_TRUE(record.name.empty());
    EXPECT_TRUE(record.printer_id.empty());
    EXPECT_TRUE(record.model.empty());
    EXPECT_EQ(record.interface_type, 0);
    EXPECT_TRUE(record.option.empty());
    EXPECT_TRUE(record.media_id.empty());
}

}  // namespace
