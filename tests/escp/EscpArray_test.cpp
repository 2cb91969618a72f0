/*
 * Checks how a named array of bytes holds its value under the size rule: a fixed size cuts or
 * zero-fills what is set, and a size of 0 keeps the bytes as given. The table puts each case
 * through both the copying and the moving setter. The later tests carry the same rule through
 * transfers between elements, where equal names decide whether a copy happens, and through taking
 * the value out. Length fields and named single bytes are checked beside arrays wherever they
 * share the behaviour.
 */
#include "escp/EscpArray.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "escp/EscpLength.h"
#include "escp/EscpValueElementBase.h"

namespace ESCP {
namespace {

using Bytes = std::vector<unsigned char>;

// Names are literals only: elements keep the pointer.
static_assert(std::is_constructible_v<ElementName, const char (&)[3]>);
// A plain pointer or a string may refer to characters that die before the element does, and a
// writable array could change the name afterwards.
static_assert(!std::is_constructible_v<ElementName, const char*>);
static_assert(!std::is_constructible_v<ElementName, std::string>);
static_assert(!std::is_constructible_v<ElementName, char (&)[3]>);

struct SizeCase {
    std::size_t fixedSize;
    Bytes given;
    Bytes held;
};

class SizeRuleTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeRuleTest, CopyAndMoveHoldTheSameBytes) {
    const SizeCase& c = GetParam();
    EscpArray copied("a", c.fixedSize);
    copied.SetValue(c.given);
    EXPECT_EQ(copied.GetValue(), c.held);
    EXPECT_EQ(copied.Size(), c.held.size());

    // The parameter is const and shared, so the moving setter gets a temporary copy of it.
    EscpArray moved("a", c.fixedSize);
    moved.SetValue(Bytes(c.given));
    EXPECT_EQ(moved.GetValue(), c.held);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizeRuleTest,
    ::testing::Values(SizeCase{4, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},  // cut at the end
                      SizeCase{4, {9}, {9, 0, 0, 0}},                 // filled with zeros
                      SizeCase{4, {}, {0, 0, 0, 0}},                  //
                      SizeCase{4, {1, 2, 3, 4}, {1, 2, 3, 4}},        //
                      SizeCase{0, {}, {}},                            // variable: as given
                      SizeCase{0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}));

TEST(EscpArrayTest, NewArraysAndLengthsHoldTheirSizeInZeros) {
    EXPECT_EQ(EscpArray("a", 3).GetValue(), Bytes(3, 0));
    EXPECT_TRUE(EscpArray("a", 3).IsFixedSize());
    EXPECT_EQ(EscpArray("a", 0).Size(), 0u);
    EXPECT_FALSE(EscpArray("a", 0).IsFixedSize());

    const EscpLength length("nLnH", 2);
    EXPECT_EQ(length.GetValue(), Bytes({0, 0}));
    EXPECT_EQ(length.Size(), 2u);
    EXPECT_TRUE(length.IsFixedSize());
}

TEST(EscpArrayTest, NamedByteSizeIsAlwaysOne) {
    EscpValueElementBase<unsigned char> byte("m1", 0);
    EXPECT_EQ(byte.Size(), 1u);
    byte.SetValue(0xFF);
    EXPECT_EQ(byte.Size(), 1u);
}

// The key is the text of the name: a different name leaves the receiver as it was, without an
// error.
TEST(EscpArrayTest, CopyFromOnlyBetweenEqualNames) {
    static const char sameText[] = "m1";
    EscpArray receiver("m1", 0);
    receiver.SetValue(Bytes{7});

    EscpArray otherName("m2", 0);
    otherName.SetValue(Bytes{1, 2});
    receiver.CopyFrom(otherName);
    EXPECT_EQ(receiver.GetValue(), Bytes{7});

    EscpArray sameName(sameText, 0);  // another pointer, the same characters
    sameName.SetValue(Bytes{1, 2});
    receiver.CopyFrom(sameName);
    EXPECT_EQ(receiver.GetValue(), Bytes({1, 2}));

    receiver.CopyFrom(receiver);
    EXPECT_EQ(receiver.GetValue(), Bytes({1, 2}));
}

// The receiver's size counts, not the source's: five bytes from a variable array end as three in
// an array of size 3.
TEST(EscpArrayTest, MoveFromAppliesTheSizeRule) {
    EscpArray receiver("d", 3);
    EscpArray source("d", 0);
    source.SetValue(Bytes{1, 2, 3, 4, 5});
    receiver.MoveFrom(std::move(source));
    EXPECT_EQ(receiver.GetValue(), Bytes({1, 2, 3}));

    receiver.MoveFrom(std::move(receiver));
    EXPECT_EQ(receiver.GetValue(), Bytes({1, 2, 3}));

    EscpValueElementBase<unsigned char> byte("m1", 5);
    EscpValueElementBase<unsigned char> other("m1", 9);
    byte.MoveFrom(std::move(other));
    EXPECT_EQ(byte.GetValue(), 9);
}

// Taking the value empties even a fixed array, so its size is 0 until the next SetValue, which
// fills it to four bytes again.
TEST(EscpArrayTest, TakeValueLeavesNothing) {
    EscpArray fixed("d", 4);
    fixed.SetValue(Bytes{1, 2});
    EXPECT_EQ(fixed.TakeValue(), Bytes({1, 2, 0, 0}));
    EXPECT_EQ(fixed.Size(), 0u);
    fixed.SetValue(Bytes{});
    EXPECT_EQ(fixed.Size(), 4u);

    EscpValueElementBase<unsigned char> byte("m1", 0x42);
    EXPECT_EQ(byte.TakeValue(), 0x42);
    EXPECT_EQ(byte.GetValue(), 0);
}

// The copy must keep the names of its count fields, low byte first.
TEST(EscpArrayTest, CopiedArrayKeepsItsCount) {
    EscpArray counted("replyField", EscpArray::CountedBy("nL", "nH"));
    const EscpArray copy = counted;
    EXPECT_TRUE(copy.IsCounted());
    EXPECT_STREQ(copy.GetCountSources()[0], "nL");
    EXPECT_STREQ(copy.GetCountSources()[1], "nH");
    EXPECT_FALSE(EscpArray("a", 0).IsCounted());
}

}  // namespace
}  // namespace ESCP
