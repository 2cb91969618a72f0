/*
 * Checks the defaults of a command buffer and how appending joins several commands into one.
 */
#include "escp/EscpCommand.h"

#include <gtest/gtest.h>

namespace {

TEST(EscpCommandTest, EmptyReplyBuffer) {
    const EscpCommand buffer;
    EXPECT_TRUE(buffer.bytes.empty());
    EXPECT_EQ(buffer.type, CommandType::Reply);
    EXPECT_EQ(buffer.flags, 0u);
    EXPECT_TRUE(buffer.text.empty());
}

// The flags join as 0x10 | 0x01 | 0x40 = 0x51, so a command without bytes still adds its flag.
TEST(EscpCommandTest, AppendKeepsTheFirstTypeAndOrsTheFlags) {
    EscpCommand job{{0x01, 0x02}, CommandType::Remote, 0x10, {}};
    job.Append(EscpCommand{{0x03}, CommandType::Escp, 0x01, {}})
        .Append(EscpCommand{{}, CommandType::D4, 0x40, {}});
    EXPECT_EQ(job.bytes, std::vector<unsigned char>({0x01, 0x02, 0x03}));
    EXPECT_EQ(job.type, CommandType::Remote);
    EXPECT_EQ(job.flags, 0x51u);
}

}  // namespace
