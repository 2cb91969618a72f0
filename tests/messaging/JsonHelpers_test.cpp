/*
 * Checks the JSON and model-name helpers against tables that pair inputs with expected results,
 * one loop per table. Json turns literal text into picojson values for the helpers that take
 * values; the others get the text directly. The tests share no state, so a new case is normally
 * just a new row, and their order does not matter.
 */
#include "messaging/JsonHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// picojson::parse returns an error text, empty on success. EXPECT is used because ASSERT needs a
// function that returns void; after a failure the test goes on with whatever v holds.
picojson::value Json(const std::string& text) {
    picojson::value v;
    const std::string err = picojson::parse(v, text);
    EXPECT_TRUE(err.empty()) << text << ": " << err;
    return v;
}

// A key matches as a whole and in any case, at any depth of objects and arrays. Its value,
// whatever its type, becomes one string of six asterisks, so a password nested inside a masked
// object vanishes with it.
TEST(JsonHelpersTest, MaskPasswordsHidesEveryPasswordValue) {
    // The output is the parsed tree written out again. picojson objects are maps, so "passwor"
    // comes before "passwords" and a repeated key ends up as one member.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"Password":"abc","user":"u"})", R"({"Password":"******","user":"u"})"},
        {R"({"PASSWORD":123})", R"({"PASSWORD":"******"})"},
        {R"({"pAsSwOrD":null})", R"({"pAsSwOrD":"******"})"},
        {R"({"a":[{"b":{"password":{"password":"x","y":[1]}}}]})",
         R"({"a":[{"b":{"password":"******"}}]})"},
        {R"([[{"password":true}],{"k":{"password":[1,2]}}])",
         R"([[{"password":"******"}],{"k":{"password":"******"}}])"},
        {R"({"passwords":"keep","passwor":"keep","xpassword":"keep"})",
         R"({"passwor":"keep","passwords":"keep","xpassword":"keep"})"},
        // Escapes in the key are decoded before the comparison.
        {R"({"pass\u0077ord":"x"})", R"({"password":"******"})"},
        {R"({"password":"a","password":"b"})", R"({"password":"******"})"},
        // Compact, members in key order, even with nothing to mask.
        {"{ \"b\" : 1 ,\n \"a\" : [ true , null , \"s p\" ] }", R"({"a":[true,null,"s p"],"b":1})"},
        {R"("password")", R"("password")"},
        {"  42  ", "42"},
        // Only the first complete value is written.
        {R"({"password":"x"} {"password":"y"})", R"({"password":"******"})"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MaskPasswords(in), out) << in;
}

TEST(JsonHelpersTest, MaskPasswordsLeavesTextThatDoesNotParse) {
    // Well-formed JSON: only its 200 levels of arrays make the parser refuse it. Refused text
    // comes back byte for byte, as there is no tree to mask.
    const std::string deep = std::string(200, '[') + R"({"password":"x"})" + std::string(200, ']');
    // Objects nested far past any sane depth: refused, not a stack overflow.
    std::string deepObjects;
    for (int i = 0; i < 100000; ++i) deepObjects += R"({"a":)";
    deepObjects += "1" + std::string(100000, '}');
    const std::string cases[] = {
        "",
        "not json",
        R"({"password":"x")",
        R"({"password":})",
        // Numbers beyond the double range are refused by the parser.
        R"({"password":"x","n":1e999})",
        R"({"n":-1e400,"password":"x"})",
        deep,
        deepObjects,
    };
    // The message is cut to 80 characters because deepObjects is 600001 long: 100000 times five,
    // the 1, and 100000 closing braces.
    for (const auto& text : cases) EXPECT_EQ(MaskPasswords(text), text) << text.substr(0, 80);
}

// Numbers are equal if they round to the same count of tenths: 21.04 gives 210.4, so 210, as does
// 21.0. 0.25 gives 2.5, so 3, which matches 0.3 but not 0.2. Types must agree, and arrays compare
// by position and objects by key, with the same number rule inside.
TEST(JsonHelpersTest, JsonValueEqualsComparesNumbersByTenths) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The huge values guard the scaling step: times ten, 1e308 and 1.5e308 both overflow to
    // infinity and would look equal, yet they must differ.
    const Case cases[] = {
        {"21.04", "21.0", true},
        {"21.05", "21.0", false},  // 210.5 rounds to 211
        {"-0.04", "0", true},
        {"0.25", "0.3", true},  // halves away from zero
        {"-0.25", "-0.3", true},
        {"0.25", "0.2", false},
        {"1e300", "1e300", true},
        {"1e19", "2e19", false},  // beyond a 64-bit integer
        {"1e20", "-1e20", false},
        {"1e308", "1.5e308", false},  // tenths beyond the double range
        {"1", "true", false},
        {"true", "true", true},
        {"true", "false", false},
        {"null", "null", true},
        {"null", "false", false},
        {"0", "null", false},
        {R"("a")", R"("a")", true},
        {R"("a")", R"("A")", false},
        {R"("1")", "1", false},
        {"[1,2]", "[1.01,2]", true},
        {"[1,2]", "[2,1]", false},
        {"[1]", "[1,1]", false},
        {"[]", "{}", false},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {R"({"a":1,"b":2})", R"({"a":1})", false},
        {R"({"a":1})", R"({"b":1})", false},
        {R"({"a":{"b":[21.04]}})", R"({"a":{"b":[21.0]}})", true},
        {R"({"a":{"b":[null]}})", R"({"a":{"b":[0]}})", false},
    };
    // Each pair is compared in one direction only, so the object with an extra member is listed
    // both ways round.
    for (const auto& c : cases) {
        EXPECT_EQ(JsonValueEquals(Json(c.a), Json(c.b)), c.equal) << c.a << " vs " << c.b;
    }
}

// Null and zero-length strings, arrays and objects are empty. false and 0 are real values, and a
// container that holds only null still has a member.
TEST(JsonHelpersTest, JsonValueIsEmpty) {
    const std::pair<const char*, bool> cases[] = {
        {"null", true},    {R"("")", true}, {R"("x")", false},        {"[]", true},
        {"[null]", false}, {"{}", true},    {R"({"a":null})", false}, {"false", false},
        {"0", false},
    };
    for (const auto& [text, empty] : cases) EXPECT_EQ(JsonValueIsEmpty(Json(text)), empty) << text;
}

// The limit counts bytes and includes the suffix: limit 8 with "..." leaves 5 bytes of text. A
// text that already fits returns whole, without the suffix. With limit 4 and ".", 3 bytes remain,
// so one two-byte character fits and the second is dropped whole.
TEST(JsonHelpersTest, TruncateUtf8KeepsWholeCharacters) {
    struct Case {
        std::string text;
        unsigned limit;
        std::string suffix;
        std::string result;
    };
    // The lead byte alone sets a sequence's length, up to the five and six bytes of 0xf8 and 0xfc.
    // In the cut-short row 0xe2 claims three bytes and would end at byte 4, past the limit of 2,
    // so only "a" stays. The last row passes its size, 9, because the literal holds a zero byte.
    const Case cases[] = {
        {"abcdefghij", 8, "...", "abcde..."},
        {"abcdefghij", 10, "...", "abcdefghij"},
        {"abcdefghij", 11, "...", "abcdefghij"},
        {"abcdefghij", 9, "", "abcdefghi"},
        {"abcdefghij", 3, "...", "..."},
        // The suffix alone already exceeds the limit: no text fits.
        {"abcdefghij", 2, "...", "..."},
        {"abcdefghij", 0, "", ""},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 5, "", "\xc3\xa9\xc3\xa9"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 4, ".", "\xc3\xa9."},
        {"\xe2\x82\xac\xe2\x82\xac", 5, "", "\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80xy", 4, "", "\xf0\x9f\x98\x80"},
        {"\xf0\x9f\x98\x80xy", 3, "", ""},
        {"\xf8\x80\x80\x80\x80zz", 5, "", "\xf8\x80\x80\x80\x80"},
        {"\xfc\x80\x80\x80\x80\x80zz", 6, "", "\xfc\x80\x80\x80\x80\x80"},
        // Bytes that start no sequence count one each.
        {"\x80\x80\x80\x80", 2, "", "\x80\x80"},
        {"\xfe\xff\xfe", 2, "", "\xfe\xff"},
        // A sequence cut short by the end of the text.
        {"a\xe2\x82", 2, "", "a"},
        // The walk stops at a zero byte.
        {std::string("ab\0cdefgh", 9), 5, "~", "ab~"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TruncateUtf8(c.text, c.limit, c.suffix), c.result)
            << c.text << " / " << c.limit << " / " << c.suffix;
    }
}

// Names match whole and in exact case, and an unknown name returns unchanged. A name with the
// maker prefix counts as unknown, so the prefix has to be stripped before the lookup.
TEST(JsonHelpersTest, ReferenceModelNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"VT-W93400L Series", "VT-W93400 Series"},
        {"VT-W52800L Series", "VT-W52800 Series"},
        {"VT-M6100 Series", "VT-M4700 Series"},
        {"VT-N6600L Series", "VT-N6600 Series"},
        {"VT-M2900 Series", "VT-M1700 Series"},
        {"QM-4600U", "QM-4600"},
        {"QM-64000T", "QM-64000"},
        {"VT-M4700 Series", "VT-M4700 Series"},
        {"ZELKO VT-M6100 Series", "ZELKO VT-M6100 Series"},
        {"vt-m6100 series", "vt-m6100 series"},
        {"", ""},
    };
    for (const auto& [model, reference] : cases) EXPECT_EQ(GetReferenceModelName(model), reference);
}

// The prefix includes its space, counts only at the very start and is removed once: "ZELKO ZELKO
// X" keeps its second ZELKO.
TEST(JsonHelpersTest, StripMakerPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"ZELKO VT-K4700 Series", "VT-K4700 Series"},
        {"ZELKO ", ""},
        {"ZELKO ZELKO X", "ZELKO X"},
        {"ZELKOVT-K4700", "ZELKOVT-K4700"},
        {"zelko VT-K4700", "zelko VT-K4700"},
        {" ZELKO X", " ZELKO X"},
        {"ZELKO", "ZELKO"},
        {"", ""},
    };
    for (const auto& [model, stripped] : cases) EXPECT_EQ(StripMakerPrefix(model), stripped);
}

TEST(JsonHelpersTest, IsListedModel) {
    for (const char* model :
         {"VT-M6100 Series", "VT-M4700 Series", "VT-M7400D Series", "VT-J5200D Series",
          "VT-M3900 Series", "VT-J4900 Series", "VT-M3900D Series", "VT-J4900D Series",
          "VT-J7900D Series", "VT-M7400DL Series", "VT-J5200DL Series", "VT-J7900DM Series",
          "VT-M7400DM Series", "VT-J5200DM Series", "VT-M9600 Series", "VT-M36500 Series",
          "VT-M2900 Series", "VT-M1700 Series"}) {
        EXPECT_TRUE(IsListedModel(model)) << model;
    }
    // Near misses: a prefix, a lower-case letter or a trailing space is enough to fail. VT-W93400L
    // Series has a reference name and still is not listed, so the two lookups must not be taken
    // for one.
    for (const char* model : {"ZELKO VT-M6100 Series", "VT-M6100 series", "VT-M6100 Series ",
                              "VT-W93400L Series", "VT-K4700 Series", ""}) {
        EXPECT_FALSE(IsListedModel(model)) << model;
    }
}

}  // namespace
