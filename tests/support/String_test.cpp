/*
 * Tests the wide string class and the free text helpers around it. Two kinds of conversion are set
 * against each other: Widen and Narrow put a replacement where text cannot be converted, while
 * FromUtf8, ToUtf8 and FromUrlEncoded throw std::range_error and go through surrogate pairs. Both
 * drop a sequence cut short by the end of the text. Most tests walk a table of inputs, with
 * CodeUnits building byte strings that are not valid text. The rest covers number parsing,
 * splitting, construction from ranges, moves and ordering, and the last test ties StrictUtf8Length
 * to the strict conversions.
 */
#include "support/String.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

// Takes unsigned values so that bytes above 0x7F can be listed without a narrowing error; the cast
// makes each one a char.
std::string CodeUnits(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) s += static_cast<char>(v);
    return s;
}

TEST(StringTest, AssignsUtf8AsOneElementPerCodePoint) {
    const zelko::String s(std::string("caf\xc3\xa9"));
    // Five bytes give four elements, since C3 A9 is the single code point U+00E9.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[3], 0xE9);
    EXPECT_EQ(s.ToUtf8(), "caf\xc3\xa9");
}

struct WidenCase {
    std::string input;
    std::wstring expected;
};

TEST(StringTest, WidenReplacesOrDropsWhatCannotBeDecoded) {
    const WidenCase cases[] = {
        {CodeUnits({0x61, 0xFF, 0x62}), L"a?b"},
        // One malformed byte loses the well-formed sequence before it too.
        {CodeUnits({0xC3, 0xA9, 0xFF}), L"??"},
        // Cut short by the end: dropped, no replacement.
        {CodeUnits({0x61, 0xC3}), L"a"},
        {CodeUnits({0x61, 0xE2, 0x82}), L"a"},
        // Overlong, surrogate and out-of-range forms are malformed.
        {CodeUnits({0xC0, 0xAF}), L"??"},
        {CodeUnits({0xE0, 0x80, 0xAF}), L"??"},
        {CodeUnits({0xED, 0xA0, 0x80}), L"??"},
        {CodeUnits({0xF4, 0x90, 0x80, 0x80}), L"???"},
        {CodeUnits({0xF0, 0x9F, 0x98, 0x80}), std::wstring(1, wchar_t(0x1F600))},
        {"", L""},
    };
    // The number of replacements is not the number of bad bytes: ED A0 80 gives two here, while
    // ReplaceInvalidUtf8 gives three for the same bytes.
    for (const auto& c : cases) {
        // PrintToString escapes the raw bytes, so a failure message stays readable.
        EXPECT_EQ(Widen(c.input, L"?"), c.expected) << testing::PrintToString(c.input);
    }
}

TEST(StringTest, NarrowReplacesEachElementThatCannotBeEncoded) {
    // 0x110000 is one past the last code point and 0xD800 is half of a surrogate pair. Neither has
    // a UTF-8 form, and each costs exactly one replacement.
    const std::wstring text{L'a', wchar_t(0x110000), L'b', wchar_t(0xD800)};
    EXPECT_EQ(Narrow(text, "?"), "a?b?");
    std::ostringstream os;
    // The stream operator must replace just as Narrow does with "?", and so does not throw as
    // ToUtf8 would.
    os << zelko::String(text);
    EXPECT_EQ(os.str(), "a?b?");
    // Two null pointers form an empty range.
    EXPECT_EQ(Narrow(nullptr, nullptr, "?"), "");
}

TEST(StringTest, ReplaceInvalidUtf8KeepsWellFormedSequencesAndReplacesEachOtherByte) {
    const std::pair<std::string, std::string> cases[] = {
        {CodeUnits({0x63, 0xC3, 0xA9, 0xFF}), "c\xC3\xA9?"},
        {CodeUnits({0x61, 0xE9, 0x62}), "a?b"},
        {CodeUnits({0x61, 0xE2, 0x82}), "a??"},
        {CodeUnits({0xC0, 0xAF}), "??"},
        {CodeUnits({0xED, 0xA0, 0x80}), "???"},
        {CodeUnits({0xF0, 0x9F, 0x98, 0x80}), CodeUnits({0xF0, 0x9F, 0x98, 0x80})},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceInvalidUtf8(c.first, "?"), c.second) << testing::PrintToString(c.first);
    }
}

TEST(StringTest, StrictConversionsUseSurrogatePairs) {
    const std::string four = CodeUnits({0xF0, 0x9F, 0x98, 0x80});
    const zelko::String s = zelko::String::FromUtf8(four);
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the high half D83D and its
    // lower ten, 0x200, the low half DE00.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], 0xD83D);
    EXPECT_EQ(s[1], 0xDE00);
    EXPECT_EQ(s.ToUtf8(), four);
    std::ostringstream os;
    // Streaming converts element by element, so neither half of the pair can be encoded and each
    // becomes a mark, although ToUtf8 has just joined them.
    os << s;
    EXPECT_EQ(os.str(), "??");
    // The same four bytes have size 1 through Widen and size 2 through FromUtf8, so lengths from
    // the two paths must not be mixed.
    EXPECT_EQ(Widen(four, L"?").size(), 1u);
}

TEST(StringTest, StrictConversionsThrowOnMalformedText) {
    EXPECT_THROW(zelko::String::FromUtf8(CodeUnits({0x61, 0xFF})), std::range_error);
    // A try block and not EXPECT_THROW, because the message is part of what is checked.
    try {
        zelko::String::FromUtf8(CodeUnits({0xC0, 0x80}));
        FAIL();
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "wstring_convert::from_bytes");
    }
    // A cut-short tail is dropped, not an error.
    EXPECT_EQ(zelko::String::FromUtf8(CodeUnits({0x61, 0xC3})).ToUtf8(), "a");

    // In turn: a low surrogate without a high one, a high surrogate followed by an ordinary
    // letter, and a value above U+10FFFF.
    const std::wstring bad[] = {{wchar_t(0xDC00)}, {wchar_t(0xD800), L'a'}, {wchar_t(0x110000)}};
    for (const auto& text : bad) {
        try {
            zelko::String(text).ToUtf8();
            FAIL();
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "wstring_convert::to_bytes");
        }
    }
    // A high surrogate as the very last element ends the text there.
    EXPECT_EQ(zelko::String(std::wstring{L'a', wchar_t(0xD800)}).ToUtf8(), "a");
    // A plain element above U+FFFF is taken as its code point.
    EXPECT_EQ(zelko::String(std::wstring{wchar_t(0x1F600)}).ToUtf8(),
              CodeUnits({0xF0, 0x9F, 0x98, 0x80}));
}

// A tail cut short by the end of the text: a lead byte and only
// continuation bytes, fewer than the lead announces. It is dropped whatever
// its second byte, which would make a whole sequence overlong, a surrogate or
// too large; a byte that is no continuation before the end is malformed.
struct TailCase {
    std::string input;
    std::wstring widened;
    // When false, the strict conversions must give the same text as widened.
    bool strictThrows;
};

TEST(StringTest, TailCutShortByTheEndIsDroppedWhateverItsSecondByte) {
    const TailCase cases[] = {
        {CodeUnits({0x61, 0xE0, 0x80}), L"a", false},
        {CodeUnits({0x61, 0xE0, 0x9F}), L"a", false},
        {CodeUnits({0x61, 0xED, 0xA0}), L"a", false},
        {CodeUnits({0x61, 0xED, 0xBF}), L"a", false},
        {CodeUnits({0x61, 0xF0, 0x80}), L"a", false},
        {CodeUnits({0x61, 0xF0, 0x8F, 0xBF}), L"a", false},
        {CodeUnits({0x61, 0xF4, 0x90}), L"a", false},
        {CodeUnits({0x61, 0xF4, 0xBF, 0xBF}), L"a", false},
        {CodeUnits({0xC3, 0xA9, 0xED, 0xA0}), L"\u00e9", false},
        {CodeUnits({0x61, 0xED}), L"a", false},
        // Not cut short: something stands where a continuation byte belongs.
        {CodeUnits({0x61, 0xED, 0xA0, 0x62}), L"a?b", true},
        {CodeUnits({0x61, 0xE0, 0x62}), L"ab", true},
        {CodeUnits({0x61, 0xF4, 0x90, 0xC3}), L"a?", true},
        // Whole forms are still judged.
        {CodeUnits({0x61, 0xED, 0xA0, 0x80}), L"a??", true},
        {CodeUnits({0x61, 0xF0, 0x8F, 0xBF, 0xBF}), L"a???", true},
    };
    for (const auto& c : cases) {
        const std::string shown = testing::PrintToString(c.input);
        EXPECT_EQ(Widen(c.input, L"?"), c.widened) << shown;
        // Sends the same bytes through percent escapes, so FromUrlEncoded has to judge them as
        // FromUtf8 does. UrlEncode stops at a NUL, so a row containing one would not be tested in
        // full.
        const std::string encoded = UrlEncode(c.input);
        if (c.strictThrows) {
            EXPECT_THROW(zelko::String::FromUtf8(c.input), std::range_error) << shown;
            EXPECT_THROW(zelko::String::FromUrlEncoded(encoded), std::range_error) << encoded;
        } else {
            EXPECT_EQ(zelko::String::FromUtf8(c.input).Text(), c.widened) << shown;
            EXPECT_EQ(zelko::String::FromUrlEncoded(encoded).Text(), c.widened) << encoded;
        }
    }
}

struct UrlCase {
    std::string input;
    std::wstring expected;
};

TEST(StringTest, FromUrlEncodedDecodesEscapes) {
    const UrlCase cases[] = {
        {"a%20b+c", L"a b c"},
        {"caf%C3%A9", L"caf\u00e9"},
        {"x%zzy", std::wstring{L'x', L'\0', L'y'}},
        {"x%4", std::wstring{L'x', wchar_t(4)}},
        {"x%", std::wstring{L'x', L'\0'}},
        {"%41%42", L"AB"},
        {"", L""},
    };
    // A faulty escape does not throw: "%zz" and a bare "%" at the end give a NUL, and "%4" gives
    // the element 4.
    for (const auto& c : cases) {
        EXPECT_EQ(zelko::String::FromUrlEncoded(c.input).Text(), c.expected) << c.input;
    }
    // The escape is well formed, but the byte it yields can occur nowhere in UTF-8.
    EXPECT_THROW(zelko::String::FromUrlEncoded("%FF"), std::range_error);
}

TEST(StringTest, UrlEncodeKeepsUnreservedBytesAndStopsAtNul) {
    EXPECT_EQ(UrlEncode("a b~"), "a%20b~");
    EXPECT_EQ(UrlEncode("A-z.0_\n/"), "A-z.0_%0a%2f");
    // The length of 5 puts the NUL and the letters after it into the string; everything from the
    // NUL on is left out of the result.
    EXPECT_EQ(UrlEncode(std::string("ab\0cd", 5)), "ab");
    // The member encodes the UTF-8 bytes of the text, so one element gives two escapes.
    EXPECT_EQ(zelko::String(L"\u00e9").UrlEncode(), "%c3%a9");
}

TEST(StringTest, ToIntNeverThrows) {
    const std::pair<const wchar_t*, int> cases[] = {
        {L"12abc", 12}, {L"  -7", -7}, {L"abc", 0}, {L"99999999999", 0}, {L"", 0}, {L"+3", 3},
    };
    // Leading digits count and the rest is ignored. A number too large for int gives 0 and not the
    // nearest limit, so a caller cannot tell a 0 in the text from a failure.
    for (const auto& [text, value] : cases) EXPECT_EQ(zelko::String(text).ToInt(), value) << text;
}

TEST(StringTest, ToFloatThrowsLikeStof) {
    // Trailing text is ignored as in ToInt, but text without a number and a value beyond float
    // both throw, so callers must be ready to catch.
    EXPECT_FLOAT_EQ(zelko::String(L"2.5x").ToFloat(), 2.5f);
    EXPECT_THROW(zelko::String(L"x").ToFloat(), std::invalid_argument);
    EXPECT_THROW(zelko::String(L"1e99").ToFloat(), std::out_of_range);
}

TEST(StringTest, SplitDropsEmptyPiecesAndRefusesTheQuote) {
    const auto pieces = zelko::String(L",a,,b,").Split(L',');
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], zelko::String(L"a"));
    EXPECT_EQ(pieces[1], zelko::String(L"b"));
    try {
        // The quote is refused as a delimiter even though the text does not contain one.
        zelko::String(L"a").Split(L'"');
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "\" can't use Split");
    }
}

TEST(StringTest, SplitAnyKeepsEmptyPiecesBeforeDelimiters) {
    using V = std::vector<std::string>;
    // Only the empty piece after the last delimiter is dropped: this text gives four pieces, where
    // Split gives two.
    EXPECT_EQ(SplitAny(",a,,b,", ","), (V{"", "a", "", "b"}));
    // Each character of the second argument is a delimiter by itself.
    EXPECT_EQ(SplitAny("a;b,c", ";,"), (V{"a", "b", "c"}));
    EXPECT_EQ(SplitAny("", ","), V{});
    EXPECT_EQ(SplitAny(L"x,y", L","), (std::vector<std::wstring>{L"x", L"y"}));
}

TEST(StringTest, RangeAssignmentsAndEmptiness) {
    const wchar_t* wide = L"abc";
    const char* narrow = "abc";
    // A null start gives an empty string even with an end that is not null.
    EXPECT_TRUE(zelko::String(static_cast<const wchar_t*>(nullptr), wide).empty());
    EXPECT_TRUE(zelko::String(wide, wide).empty());
    // A null end means that the text runs up to its NUL.
    EXPECT_EQ(zelko::String(wide, nullptr), zelko::String(L"abc"));
    EXPECT_EQ(zelko::String(wide, wide + 2), zelko::String(L"ab"));
    EXPECT_TRUE(zelko::String(static_cast<const char*>(nullptr), narrow).empty());
    EXPECT_TRUE(zelko::String(narrow, narrow).empty());
    EXPECT_EQ(zelko::String(narrow, narrow + 1), zelko::String(L"a"));
    EXPECT_TRUE(zelko::String::IsNullOrEmpty(nullptr));
    const zelko::String empty, blank(L" ");
    EXPECT_TRUE(zelko::String::IsNullOrEmpty(&empty));
    EXPECT_FALSE(zelko::String::IsNullOrEmpty(&blank));
}

TEST(StringTest, MoveLeavesTheSourceEmptyAndOrderIsByElement) {
    zelko::String a(L"abc");
    zelko::String b(std::move(a));
    // The standard leaves a moved-from std::wstring unspecified; this class is held to being
    // empty.
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(b, zelko::String(L"abc"));
    // A prefix sorts before the longer text.
    EXPECT_LT(zelko::String(L"ab"), zelko::String(L"abc"));
    EXPECT_LT(zelko::String(L"abc"), zelko::String(L"abd"));
    std::wstringstream ws;
    ws << L"from stream";
    EXPECT_EQ(zelko::String(ws), zelko::String(L"from stream"));
}

}  // namespace

// The request parser checks texts this way instead of the wide round trip:
// the two must agree on every text, malformed or not.
TEST(StringTest, StrictUtf8LengthAgreesWithTheStrictRoundTrip) {
    const std::string cases[] = {
        "",
        "plain",
        "caf\xc3\xa9",
        CodeUnits({0xF0, 0x9F, 0x98, 0x80, 0x61}),  // four bytes, a surrogate pair in between
        CodeUnits({0x61, 0xC3}),                    // cut short at the end
        CodeUnits({0x61, 0xF0, 0x9F, 0x98}),        // cut short at the end
        CodeUnits({0x61, 0xFF}),
        CodeUnits({0xC0, 0x80}),              // overlong
        CodeUnits({0xED, 0xA0, 0x80}),        // an encoded surrogate
        CodeUnits({0xF4, 0x90, 0x80, 0x80}),  // above U+10FFFF
        CodeUnits({0xC3, 0x61}),              // continuation missing mid-text
        CodeUnits({0xE0, 0x9F}),              // cut short; overlong only if whole
        CodeUnits({0xE0, 0x41}),              // continuation missing at the end
        CodeUnits({0x80}),
    };
    for (const std::string& text : cases) {
        std::string roundTrip;
        bool thrown = false;
        try {
            roundTrip = zelko::String::FromUtf8(text).ToUtf8();
        } catch (const std::range_error&) {
            thrown = true;
        }
        // Text that the round trip refuses must be refused here too, with the message of
        // from_bytes.
        if (thrown) {
            try {
                StrictUtf8Length(text);
                // Unlike FAIL, this records the failure and lets the loop go on to the other
                // texts.
                ADD_FAILURE() << testing::PrintToString(text);
            } catch (const std::range_error& e) {
                EXPECT_STREQ(e.what(), "wstring_convert::from_bytes");
            }
        } else {
            // The length covers the part that survives: 61 C3 gives 1, and the round trip gives
            // "a".
            EXPECT_EQ(text.substr(0, StrictUtf8Length(text)), roundTrip)
                << testing::PrintToString(text);
        }
    }
}
