/*
 * Checks the text the stream operator writes for a PIOErr. Text casts a plain int to the enum
 * before streaming it, so the tests can also reach values that have no enumerator.
 */
#include "support/PIOErr.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Text(int value) {
    std::ostringstream os;
    os << static_cast<PIOErr>(value);
    return os.str();
}

TEST(PIOErrTest, NamedValuesWriteTheirName) {
    const std::pair<int, const char*> cases[] = {
        {0, "PIOErr::OK"},
        {101, "PIOErr::PrinterUnnecessary"},
        {-1, "PIOErr::BadArguments"},
        {-10, "PIOErr::Sequence"},
        {-21, "PIOErr::InsufficientFreeSpace"},
        {-101, "PIOErr::PrinterReply"},
        {-105, "PIOErr::PrinterNotExists"},
        {-109, "PIOErr::ConflictLogIn"},
        {-10000, "PIOErr::NotImplemented"},
        {-100000, "PIOErr::Fatal"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(Text(value), text) << value;
}

TEST(PIOErrTest, UnnamedValuesAreImplementationErrors) {
    // Several of these sit right beside a named value, such as 100 by 101 and -22 by -21, so
    // matching by range would fail here.
    for (int value : {1, -22, -100, -110, -9992, -9999, -99999, 100}) {
        EXPECT_EQ(Text(value), "Implementation error") << value;
    }
}

TEST(PIOErrTest, WritesNoLineEndAndKeepsTheStream) {
    std::ostringstream os;
    os << PIOErr::OK << "|" << PIOErr::Timeout;
    EXPECT_EQ(os.str(), "PIOErr::OK|PIOErr::Timeout");
}

}  // namespace
