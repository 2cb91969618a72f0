/*
 * Pins the joined wire texts to their exact characters, so a change to one piece shows up here.
 */
#include "escp/EscpWire.h"

#include <gtest/gtest.h>

#include <string>

namespace ESCP::Wire {
namespace {

// "@BDC PS" is seven characters and CR LF two more, so nine counts no closing NUL.
static_assert(Reply::kHeader.size() == 9);
static_assert(Reply::kStatusHeader.size() == 10);

TEST(EscpWireTest, JoinedTextsAreTheProtocolBytes) {
    EXPECT_EQ(std::string(Reply::kHeader), "@BDC PS\r\n");
    EXPECT_EQ(std::string(Reply::kStatusHeader), "@BDC ST2\r\n");
    EXPECT_EQ(std::string(Reply::Prefix(D4::kExtended)), "ex:");
    EXPECT_EQ(std::string(Join(Reply::Prefix(D4::kVersion), Reply::kNa)), "vi:NA");
    EXPECT_EQ(std::string(Reply::kTerminator), ";\f");
    EXPECT_EQ(std::string(Join(DeviceId::kDescription, kMaker)), "DES:ZELKO");
    EXPECT_EQ(std::string(Join(MakeText("a"), MakeText(""), MakeText("bc"))), "abc");
}

}  // namespace
}  // namespace ESCP::Wire
