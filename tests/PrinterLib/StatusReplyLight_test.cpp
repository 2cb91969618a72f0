/*
 * Checks how StatusReplyLight reads raw status blocks: an optional text header, a two-byte length
 * with the low byte first, then records of id, length and data. Each block goes through SetReply,
 * whose result says whether it was taken, and the getters then look up records in it. A missing
 * record shows as an error result or a default code, not as a rejected block. The last test turns
 * to StatusReply, whose default status without a record is Offline where the light class gives
 * Undefined.
 */
#include "PrinterLib/StatusReplyLight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "tests/PrinterLib/StatusReplyBlock.h"

namespace PrinterLib {
namespace {

using statustest::Block;

TEST(StatusReplyLightTest, SerialNumberWithAndWithoutHeader) {
    // Two records: 01h with the single status byte 4, then 40h with the four characters of the
    // serial number.
    const std::vector<uint8_t> body = {0x01, 0x01, 0x04, 0x40, 0x04, 'S', 'N', '1', '2'};
    for (bool header : {true, false}) {
        const std::vector<uint8_t> block = Block(body, header);
        StatusReplyLight reply;
        ASSERT_TRUE(reply.SetReply(block.data(), static_cast<int>(block.size()), 0));
        // The old text shows that the getter replaces the string and does not append to it.
        std::string serial = "old";
        EXPECT_EQ(reply.GetSerialNumber(serial), PIOErr::OK);
        EXPECT_EQ(serial, "SN12");
        EXPECT_EQ(reply.GetStatusCode(), 4);
        EXPECT_TRUE(reply.IsIdle());
    }
}

TEST(StatusReplyLightTest, SerialStopsAtZeroByteAndIsMissingWithoutRecord) {
    const std::vector<uint8_t> withZero = Block({0x40, 0x04, 'A', 0, 'B', 'C'}, false);
    StatusReplyLight reply;
    ASSERT_TRUE(reply.SetReply(withZero.data(), static_cast<int>(withZero.size()), 0));
    std::string serial;
    EXPECT_EQ(reply.GetSerialNumber(serial), PIOErr::OK);
    // The record is four bytes long, but the text ends at the zero byte, so B and C are dropped.
    EXPECT_EQ(serial, "A");

    // The same object takes a second block without record 40h. The serial of the first block must
    // not show through, and the failed getter must clear the caller's string.
    const std::vector<uint8_t> none = Block({0x01, 0x01, 0x04}, false);
    ASSERT_TRUE(reply.SetReply(none.data(), static_cast<int>(none.size()), 0));
    serial = "old";
    EXPECT_EQ(reply.GetSerialNumber(serial), PIOErr::PrinterReply);
    EXPECT_TRUE(serial.empty());
}

TEST(StatusReplyLightTest, NothingIsReadPastTheBytesReceived) {
    StatusReplyLight reply;
    EXPECT_FALSE(reply.SetReply(nullptr, 0, 0));
    const std::vector<uint8_t> oneByte = {0x05};
    EXPECT_FALSE(reply.SetReply(oneByte.data(), 1, 0));
    // Length field says 9, only 2 body bytes follow.
    const std::vector<uint8_t> shortBody = {0x09, 0x00, 0x40, 0x07};
    // The two length bytes plus the nine claimed would need 11 bytes, and only 4 were received.
    EXPECT_FALSE(reply.SetReply(shortBody.data(), 4, 0));
    EXPECT_FALSE(reply.HasReply());
    // A record that claims more data than the body holds is not found.
    const std::vector<uint8_t> overrun = Block({0x40, 0x09, 'A'}, false);
    // Block writes the true body length, 3, so the block itself is taken. Only the record inside
    // it is unusable.
    ASSERT_TRUE(reply.SetReply(overrun.data(), static_cast<int>(overrun.size()), 0));
    std::string serial;
    EXPECT_EQ(reply.GetSerialNumber(serial), PIOErr::PrinterReply);
    EXPECT_EQ(reply.GetStatusCode(), STATUS_CODE_Undefined);
    EXPECT_FALSE(reply.IsOnline());
}

TEST(StatusReplyLightTest, ErrorCodeAndStateTests) {
    // Status 0 in record 01h and 1Ah, which is 26, in record 02h. A printer in error still counts
    // as online.
    const std::vector<uint8_t> error = Block({0x01, 0x01, 0x00, 0x02, 0x01, 0x1A}, false);
    StatusReplyLight reply;
    ASSERT_TRUE(reply.SetReply(error.data(), static_cast<int>(error.size()), 0));
    EXPECT_TRUE(reply.IsError());
    EXPECT_FALSE(reply.IsIdle());
    EXPECT_TRUE(reply.IsOnline());
    EXPECT_EQ(reply.GetErrorCode(), 26);

    // Without records: status not read yet, error code Offline.
    StatusReplyLight empty;
    EXPECT_EQ(empty.GetStatusCode(), STATUS_CODE_Undefined);
    EXPECT_EQ(empty.GetErrorCode(), STATUS_CODE_Offline);
    EXPECT_FALSE(empty.IsError());
    std::string serial = "old";
    EXPECT_EQ(empty.GetSerialNumber(serial), PIOErr::PrinterReply);
    EXPECT_TRUE(serial.empty());
}

TEST(StatusReplyTest, EmptyRecordAndCopy) {
    StatusReply empty;
    EXPECT_FALSE(empty.HasReply());
    EXPECT_EQ(empty.GetReadResult(), PIOErr::Sequence);
    EXPECT_EQ(empty.GetStatusCode(), STATUS_CODE_Offline);
    EXPECT_EQ(empty.GetCurrentBank(), -1);

    const std::vector<uint8_t> block = Block({0x01, 0x01, 0x02}, true);
    StatusReply read;
    ASSERT_TRUE(read.SetReply(block.data(), static_cast<int>(block.size()), 0));
    StatusReply copy;
    // The second argument is the read result for the copy.
    copy.Assign(read, 0);
    EXPECT_TRUE(copy.HasReply());
    EXPECT_EQ(copy.GetStatusCode(), 2);
    // Copying an empty reply empties the target and keeps its read result.
    copy.Assign(empty, 0);
    EXPECT_FALSE(copy.HasReply());
    EXPECT_EQ(copy.GetReadResult(), 0);
}

}  // namespace
}  // namespace PrinterLib
