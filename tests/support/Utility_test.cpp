/*
 * Tests a set of independent helpers: printf-style formatting, removal of an XML declaration,
 * thread priority, a scope guard and an exception that carries its origin. The two forms of
 * FormatString fail differently, and both ways are pinned: the narrow one throws std::logic_error,
 * while the wide one returns an empty string.
 */
#include "support/Utility.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "support/ImplementationError.h"
#include "support/ScopedFinally.h"

namespace {

TEST(UtilityTest, GetProcessIdIsThisProcess) { EXPECT_EQ(GetProcessId(), ::getpid()); }

TEST(UtilityTest, FormatStringFormatsAsTheCOutput) {
    EXPECT_EQ(FormatString("%d-%02d %s %.2f|%5s|", 2026, 1, "ab", 1.5, "x"),
              "2026-01 ab 1.50|    x|");
    EXPECT_EQ(FormatString("plain"), "plain");
    EXPECT_EQ(FormatString("%s", ""), "");
    // Long enough to show that no small fixed buffer cuts the output.
    const std::string longText(100000, 'z');
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
    // The text ends at its first NUL.
    EXPECT_EQ(FormatString("a%cb", '\0'), "a");
}

TEST(UtilityTest, FormatStringThrowsWhenTheOutputCannotBeMade) {
    // The C locale has no multibyte form for a surrogate.
    EXPECT_THROW(FormatString("%ls", L"\xd800"), std::logic_error);
}

TEST(UtilityTest, WideFormatStringGrowsItsBuffer) {
    EXPECT_EQ(FormatString(L"%d-%02d %ls", 2026, 1, L"ab"), L"2026-01 ab");
    EXPECT_EQ(FormatString(L"1234567"), L"1234567");  // fits the first buffer with its NUL
    // Eight characters and the NUL need nine elements, one more than the first buffer holds, so
    // this is the shortest text that makes it grow.
    EXPECT_EQ(FormatString(L"12345678"), L"12345678");
    const std::wstring longText(300000, L'z');
    EXPECT_EQ(FormatString(L"%ls", longText.c_str()), longText);
    EXPECT_EQ(FormatString(L"a%lcb", static_cast<wint_t>(0)), L"a");
}

TEST(UtilityTest, WideFormatStringGivesEmptyWhenItCannotFormat) {
    // A byte that is no character of the C locale.
    EXPECT_EQ(FormatString(L"x%s", "\xff"), L"");
    // 524288 characters and their NUL do not fit the last buffer.
    const std::wstring tooLong(524288, L'z');
    // The empty result looks the same as formatting an empty text, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(FormatString(L"%ls", tooLong.c_str()), L"");
    // With its NUL this makes 524288 elements, which just fills the last buffer.
    const std::wstring longest(524287, L'z');
    EXPECT_EQ(FormatString(L"%ls", longest.c_str()), longest);
}

TEST(UtilityTest, StripXmlDeclaration) {
    const std::string declaration = std::string(kXmlDeclaration) + "\n";
    // The line feed is part of the 39 bytes, and the text must match them all from its very start:
    // other letter case, a leading space or a missing line feed leaves it as it is.
    ASSERT_EQ(declaration.size(), 39u);
    struct Case {
        std::string text;
        bool stripped;
        std::string after;
    };
    const Case cases[] = {
        {declaration + "<a/>", true, "<a/>"},
        {declaration + "x", true, "x"},
        {declaration + declaration + "x", true, declaration + "x"},
        {declaration, false, declaration},  // nothing follows
        {std::string(kXmlDeclaration) + "<a/>", false, std::string(kXmlDeclaration) + "<a/>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>", false,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>"},
        {" " + declaration + "x", false, " " + declaration + "x"},
        {"", false, ""},
        {"<a/>", false, "<a/>"},
    };
    for (const auto& c : cases) {
        // A copy, because the function edits its argument in place. When it returns false the text
        // must be unchanged.
        std::string text = c.text;
        EXPECT_EQ(StripXmlDeclaration(text), c.stripped) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
    }
}

// In a thread of its own, so the test thread keeps its scheduling.
TEST(UtilityTest, SetThreadPriorityReportsWhatTheSystemAccepted) {
    std::thread([] {
        // The time-sharing policy takes only priority 0, the base of a normal thread.
        EXPECT_TRUE(SetThreadPriority(1));
        EXPECT_FALSE(SetThreadPriority(0));
        EXPECT_FALSE(SetThreadPriority(2));
        EXPECT_TRUE(SetThreadPriority(7));
        // Starts at a value that is no policy, so the check below proves that the call filled it
        // in. The refused requests must have left the thread at its normal scheduling.
        int policy = -1;
        sched_param param{};
        ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &param), 0);
        EXPECT_EQ(policy, SCHED_OTHER);
        EXPECT_EQ(param.sched_priority, 0);
    }).join();
}

TEST(ScopedFinallyTest, RunsOnceAtNormalEnd) {
    int runs = 0;
    {
        // The inner block ends the guard's life before the final check.
        zelko::scoped_finally finally([&] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopedFinallyTest, RunsOnceWhenAnExceptionLeavesTheScope) {
    int runs = 0;
    try {
        zelko::scoped_finally finally([&] { ++runs; });
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
        // Unwinding is over once the handler runs, so the action has already happened here. The
        // check after the block shows that it did not run again.
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(runs, 1);
}

TEST(ImplementationErrorTest, CarriesMessageFunctionAndLine) {
    try {
        throw zelko::implementation_error("unknown parameter", "Build", 42);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "unknown parameter");
        // Caught as std::exception, so the cast is needed to reach the function and line.
        const auto* error = dynamic_cast<const zelko::implementation_error*>(&e);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error->GetFunction(), "Build");
        EXPECT_EQ(error->GetLine(), 42);
    }
    const zelko::implementation_error messageOnly("no reply match");
    EXPECT_STREQ(messageOnly.what(), "no reply match");
    EXPECT_EQ(messageOnly.GetFunction(), nullptr);
    EXPECT_EQ(messageOnly.GetLine(), 0);
    // A copy keeps its own message.
    const zelko::implementation_error copy = messageOnly;
    EXPECT_STREQ(copy.what(), "no reply match");
}

}  // namespace
