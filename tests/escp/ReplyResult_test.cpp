/*
 * Checks the text given for each reply result, and that numbers outside the five named ones give
 * "assert".
 */
#include "escp/ReplyResult.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyResultTest, Texts) {
    const struct {
        // Kept as int so that numbers without a named result can be cast too.
        int value;
        const char* text;
    } cases[] = {{-1, "ReplyResult FAILED"},
                 {0, "ReplyResult OK"},
                 {1, "ReplyResult BUSY"},
                 {2, "ReplyResult NA"},
                 {1000, "ReplyResult NOT_DEFINED"},
                 {5, "assert"},
                 {-2, "assert"},
                 {3, "assert"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(GetReplyResultText(static_cast<ReplyResult>(c.value)), c.text) << c.value;
    }
}

}  // namespace
