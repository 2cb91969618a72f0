#include "support/Base64.h"

#include <gtest/gtest.h>

#include <boost/archive/iterators/dataflow_exception.hpp>
#include <string>
#include <vector>

namespace {

using boost::archive::iterators::dataflow_exception;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(Base64Test, EncodesWithAndWithoutPadding) {
    struct Case {
        std::string data;
        bool pad;
        std::string text;
    };
    const Case cases[] = {
        {"abc", false, "YWJj"},
        {"abc", true, "YWJj"},
        {"ab", false, "YWI"},
        {"ab", true, "YWI="},
        {"a", false, "YQ"},
        {"a", true, "YQ=="},
        {"", false, ""},
        {"", true, ""},
        {"abcd", true, "YWJjZA=="},
        {"abcde", true, "YWJjZGU="},
        {std::string("\x00\xff\xfe\x80", 4), false, "AP/+gA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(Bytes(c.data), 0, nullptr, c.pad), c.text)
            << c.data << " pad " << c.pad;
    }
}

TEST(Base64Test, OffsetAndLengthChooseTheBytes) {
    const std::vector<std::uint8_t> data = Bytes("abcd");
    struct Case {
        unsigned offset;
        unsigned length;  // kAll: no length given
        std::string text;
        unsigned lengthAfter;
    };
    constexpr unsigned kAll = ~0u;
    const Case cases[] = {
        {1, 10, "YmNk", 3},   // more than remains: clamped and written back
        {1, 3, "YmNk", 3},    // exactly what remains
        {1, 2, "YmM", 2},     // fewer: kept as asked
        {0, 0, "", 0},        // nothing asked
        {4, 5, "", 0},        // offset at the end
        {2, kAll, "Y2Q", 0},  // no length: the rest
        {4, kAll, "", 0},     //
        {9, 5, "", 0},        // offset beyond the data: nothing, no read
        {9, kAll, "", 0},     //
    };
    for (const auto& c : cases) {
        if (c.length == kAll) {
            EXPECT_EQ(Base64Encode(data, c.offset, nullptr, false), c.text) << c.offset;
        } else {
            unsigned length = c.length;
            EXPECT_EQ(Base64Encode(data, c.offset, &length, false), c.text)
                << c.offset << "/" << c.length;
            EXPECT_EQ(length, c.lengthAfter) << c.offset << "/" << c.length;
        }
    }
}

TEST(Base64Test, DecodesWithAndWithoutPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YWI", "ab"},
        {"YQ==", "a"},
        {"YQ", "a"},
        {"", ""},
        {"=", ""},
        {"==", ""},
        {"YWJjZA==", "abcd"},
        {"AP/+gA", std::string("\x00\xff\xfe\x80", 4)},
        // A "=" before the last two characters reads as zero bits.
        {"Y=Jj", std::string("\x60\x02\x63", 3)},
        // Left-over bits of a last character are dropped.
        {"YR", "a"},
        // Only two "=" are padding; a third one is data.
        {"YQ===", std::string("a\0", 2)},
    };
    for (const auto& [text, data] : cases) EXPECT_EQ(Base64Decode(text), Bytes(data)) << text;
}

TEST(Base64Test, RefusesWhatIsNotBase64) {
    const std::string cases[] = {
        "YWJjZ",                  // one character past a group
        "YWJjZ==",                // the same once the padding is gone
        "===",                    //
        "Y",                      //
        "YW Jj",                  // a blank
        "YWJj\n",                 // a line feed
        "YW-j",                   // URL alphabet
        std::string("YW\0j", 4),  // NUL
        "YW\xc3\xa9",             // bytes of 0x80 and above
    };
    for (const auto& text : cases) {
        try {
            Base64Decode(text);
            ADD_FAILURE() << "no exception for " << text;
        } catch (const dataflow_exception& e) {
            EXPECT_EQ(e.code, dataflow_exception::invalid_base64_character) << text;
            EXPECT_STREQ(e.what(), "attempt to decode a value not in base64 char set") << text;
        }
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    for (std::size_t size = 0; size <= all.size(); size += 37) {
        const std::vector<std::uint8_t> data(all.begin(), all.begin() + size);
        for (bool pad : {false, true}) {
            EXPECT_EQ(Base64Decode(Base64Encode(data, 0, nullptr, pad)), data) << size;
        }
    }
}

}  // namespace
