/*
 * Checks two StatusReply getters that decode a record of varying content: replacement parts from
 * record 43h and remaining paper from record 21h. Each case fills a fresh reply, so no codes carry
 * over from the row before. The output arguments start with junk values, which shows that a failed
 * call clears them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "tests/PrinterLib/StatusReplyBlock.h"

namespace PrinterLib {
namespace {

using statustest::Bytes;
using statustest::Fill;

using F = InkStateFlags;

TEST(StatusReplyRecordsTest, Replacements) {
    struct Case {
        const char* name;
        Bytes data;
        Bytes warnings;
        std::vector<int> errorCodes;
        PIOErr result;
        uint64_t word;
    };
    // The state word gathers flags from three sources: the value byte itself, the warning codes of
    // record 04h and the list given to SetErrorCodes. Value 80 alone sets no flag; with warning 72
    // and errors 81 and 82 the word holds Low, End and Unknown.
    const std::vector<Case> cases = {
        {"plain", {80}, {}, {}, PIOErr::OK, 0},
        {"low end unknown", {80}, {72}, {81, 82}, PIOErr::OK, F::Low | F::End | F::Unknown},
        {"value i", {'i'}, {}, {}, PIOErr::OK, F::Unknown},
        {"value n", {'n'}, {}, {}, PIOErr::OK, F::Error},
        {"empty record", {}, {}, {}, PIOErr::PrinterReply, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, {{0x43, c.data}, {0x04, c.warnings}}));
        reply.SetErrorCodes(c.errorCodes);
        // Starting with three entries shows that the getter resizes the vector: to one part on
        // success, to none on failure.
        std::vector<LevelInfo> parts(3);
        EXPECT_EQ(reply.GetReplacements(parts), c.result);
        if (c.result == PIOErr::OK) {
            ASSERT_EQ(parts.size(), 1u);
            EXPECT_EQ(parts[0].value, c.data[0]);
            EXPECT_EQ(parts[0].state.word, c.word);
        } else {
            EXPECT_TRUE(parts.empty());
        }
    }
}

TEST(StatusReplyRecordsTest, PaperRemain) {
    struct Case {
        const char* name;
        Bytes data;
        PIOErr result;
        int unit;
        int remain;
    };
    // The first byte is the unit and the rest is the amount, low byte first: 0x10, 0x27 is 0x2710,
    // or 10000. Four bytes of 0xFF fill the int and read as -1. With no amount bytes, or five of
    // them, the call fails and both outputs become 0.
    const std::vector<Case> cases = {
        {"feet", {1, 0x10, 0x27}, PIOErr::OK, 1, 10000},
        {"one byte", {2, 7}, PIOErr::OK, 2, 7},
        {"four bytes", {0, 0x78, 0x56, 0x34, 0x12}, PIOErr::OK, 0, 0x12345678},
        {"top bit", {0, 0xFF, 0xFF, 0xFF, 0xFF}, PIOErr::OK, 0, -1},
        {"five bytes", {0, 1, 0, 0, 0, 0}, PIOErr::PrinterReply, 0, 0},
        {"unit only", {1}, PIOErr::PrinterReply, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, {{0x21, c.data}}));
        int unit = 9, remain = 9;
        EXPECT_EQ(reply.GetPaperRemain(unit, remain), c.result);
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(remain, c.remain);
    }
    int unit = 9, remain = 9;
    EXPECT_EQ(StatusReply().GetPaperRemain(unit, remain), PIOErr::PrinterReply);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(remain, 0);
}

}  // namespace
}  // namespace PrinterLib
