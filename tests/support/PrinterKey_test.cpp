/*
 * One table test of IsSafePrinterKey, which takes a key only if it can stand as a single path
 * component of at most 128 bytes in UTF-8.
 */
#include "support/PrinterKey.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterKeyTest, AcceptsOnlyOneSafePathComponent) {
    const std::pair<std::wstring, bool> cases[] = {
        {L"X4PL012345", true},
        {L"serial with spaces", true},
        {L"\u00e9t\u00e9", true},
        {std::wstring(128, L'a'), true},
        {std::wstring(129, L'a'), false},
        {std::wstring(64, L'\u00e9'), true},   // 128 bytes of UTF-8
        {std::wstring(65, L'\u00e9'), false},  // 130 bytes
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"...", true},
        {L"a/b", false},
        {L"/etc", false},
        {L"a\\b", false},
        {std::wstring(L"a\0b", 3), false},
    };
    // The size shown on failure counts wide elements, not bytes: 65 for the row of 130 bytes.
    for (const auto& [key, safe] : cases) {
        EXPECT_EQ(IsSafePrinterKey(zelko::String(key), "test"), safe)
            << Narrow(key, "?") << " (" << key.size() << ")";
    }
}

}  // namespace
