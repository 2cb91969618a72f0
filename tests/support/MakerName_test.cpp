/*
 * Checks the fixed prefix of model names and the exact, case-sensitive match of a manufacturer
 * field.
 */
#include "support/MakerName.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(MakerNameTest, ModelNamesBeginWithTheNameAndOneBlank) {
    EXPECT_EQ(MakerPrefix(), "ZELKO ");
    // Equal addresses mean each call returns a reference to the same string.
    EXPECT_EQ(&MakerPrefix(), &MakerPrefix());
}

TEST(MakerNameTest, ManufacturerFieldTakesTwoSpellingsOnly) {
    // The explicit length 6 keeps the trailing NUL; without it the text would end at five
    // characters and match.
    const std::pair<std::string, bool> cases[] = {
        {"ZELKO", true},   {"Zelko", true},   {"zelko", false},  {"ZElko", false},
        {"ZELKO ", false}, {" Zelko", false}, {"ZELK", false},   {"", false},
        {"Zelkoo", false}, {std::string("ZELKO\0", 6), false},
    };
    for (const auto& [text, maker] : cases) EXPECT_EQ(IsMakerName(text), maker) << text;
}

}  // namespace
