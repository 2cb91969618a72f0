/*
 * Tests how a reply form walks over a reply, element by element, comparing literals and capturing
 * named fields. Parse returns true when the reply fits, false when it does not, and throws when
 * the form itself is defined wrongly. Small functions build the forms, the first table runs
 * replies against them and checks one captured array, and the second table holds the faulty
 * definitions. The edge tests cover what a table row cannot show, such as parsing twice with one
 * form or comparing the lines of several errors.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "escp/ReplyDefine.h"
#include "tests/escp/ExpectImplementationError.h"
#include "tests/escp/ReplyBytes.h"

namespace ESCP {
namespace {

using testutil::Bytes;
using testutil::Join;
using testutil::kH;
using testutil::kT;
using testutil::Text;
using Byte = EscpValueElementBase<unsigned char>;

ReplyDefine VersionForm() {
    // Size 0 makes "fw" variable: it takes bytes up to the first ";\f" or, if none comes, up to
    // the end of the reply. At least the literal or one byte must follow "vi:00:", so a reply that
    // stops there does not fit.
    return ReplyDefine(ReplyResult::OK, "vi:00:", EscpArray("fw", 0), ";\f");
}
ReplyDefine LengthForm() {
    // The length is two bytes, low byte first: 0x03 0x00 announces three bytes for "a". Since the
    // length decides, a ";\f" inside the data is captured like other bytes. With 0x05 0x00 and
    // three bytes left the reply does not fit.
    return ReplyDefine(ReplyResult::OK, 0x01, EscpLength("n", 2), EscpArray("a", 0), ";\f");
}
// The array takes four bytes whatever they are. After "d:", the bytes 1, 2 and ";\f" fill it, and
// the reply still fits because only the final literal is left over.
ReplyDefine FixedForm() { return ReplyDefine(ReplyResult::OK, "d:", EscpArray("d", 4), ";\f"); }
// The named byte accepts 0xFF as readily as another value; the 'X' after it is a literal and may
// be cut off by the end of the reply.
ReplyDefine ByteForm() { return ReplyDefine(ReplyResult::OK, Byte("m", 0), 'X'); }
ReplyDefine CountedForm() {
    // "nL" is the low byte and "nH" the high byte of the count, so 0x00 0x01 means 256 bytes. With
    // a count of zero the reply may end right after the count, whereas a count of two with no data
    // behind it does not fit.
    return ReplyDefine(ReplyResult::OK, "ex:", Byte("nL", 0), Byte("nH", 0),
                       EscpArray("r", EscpArray::CountedBy("nL", "nH")), ";\f");
}
ReplyDefine WholeForm() {
    // Without WholeReplyOnly, bytes after the last element are ignored. Here a second ";\f" behind
    // the first makes the form fail, though a missing terminator is still accepted.
    return ReplyDefine(ReplyResult::OK, "ex:", Byte("n", 0), 0x00, ";\f").WholeReplyOnly();
}
// Fields after a variable array's literal: the walk goes on behind it.
ReplyDefine FieldsForm() {
    // For "ex:12;3m:ABCD" the walk captures "12" in "a", steps over ';', captures "3" in "b",
    // steps over "m:" and takes "ABCD" as "c". If a literal that ended an array were not consumed,
    // the next field would begin with it.
    return ReplyDefine(ReplyResult::OK, "ex:", EscpArray("a", 0), ';', EscpArray("b", 0),
                       "m:", EscpArray("c", 4), ";\f");
}
ReplyDefine LiteralForm() {
    // The header is split into four elements, so a reply may end after it, but "@BD" ends inside
    // the first element and fails.
    return ReplyDefine(ReplyResult::NA, "@BDC", " ", "PS", "\r\n", "ex:NA", ";\f");
}

// The form is held as a function so that each case parses with a newly built one, free of captures
// from other cases.
struct MatchCase {
    const char* label;
    std::function<ReplyDefine()> form;
    Bytes reply;
    bool fits;
    const char* field;  // the array to check, or null
    Bytes captured;
};

// GoogleTest prints a parameter through this operator, so a failure shows the label rather than a
// dump of the struct.
std::ostream& operator<<(std::ostream& os, const MatchCase& c) { return os << c.label; }

class ReplyMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ReplyMatchTest, FitsAndCaptures) {
    const MatchCase& c = GetParam();
    ReplyDefine form = c.form();
    EXPECT_EQ(form.Parse(c.reply), c.fits);
    // Cases that do not fit leave the field null, so nothing is checked about captures after a
    // failed parse.
    if (c.field != nullptr) {
        EXPECT_EQ(std::get<EscpArray>(form.GetAnyObj(c.field)).GetValue(), c.captured);
    }
}

const Bytes kVersion = {0x31, 0x2E, 0x30, 0x30};

// The rows are grouped by what decides an array's end: a literal, a length field, a fixed size or
// a count. Throughout, a reply may stop early once only literals remain, but not inside an element
// or before a field that still needs bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyMatchTest,
    ::testing::Values(
        // A variable array stops at the literal after it.
        MatchCase{"VarWithTerminator", VersionForm, Join({Text("vi:00:"), kVersion, kT}), true,
                  "fw", kVersion},
        MatchCase{"VarWithoutTerminator", VersionForm, Join({Text("vi:00:"), kVersion}), true, "fw",
                  kVersion},
        MatchCase{"VarStopsAtFirstTerminator",
                  VersionForm,
                  Join({Text("vi:00:"), {0x31}, kT, {0x32}, kT}),
                  true,
                  "fw",
                  {0x31}},
        MatchCase{"VarEmpty", VersionForm, Join({Text("vi:00:"), kT}), true, "fw", {}},
        MatchCase{"LiteralCutShort", VersionForm, Text("vi:00"), false, nullptr, {}},
        MatchCase{"StopsBeforeVarField", VersionForm, Text("vi:00:"), false, nullptr, {}},
        MatchCase{"TrailingBytesIgnored",
                  VersionForm,
                  Join({Text("vi:00:"), {0x31}, kT, {7, 7}}),
                  true,
                  "fw",
                  {0x31}},
        MatchCase{"VarByteLiteralConsumed", FieldsForm, Join({Text("ex:12;3m:ABCD"), kT}), true,
                  "b", Text("3")},
        MatchCase{"VarTextLiteralConsumed", FieldsForm, Join({Text("ex:12;3m:ABCD"), kT}), true,
                  "c", Text("ABCD")},
        MatchCase{"VarEmptyBeforeLiterals", FieldsForm, Join({Text("ex:;m:ABCD"), kT}), true, "c",
                  Text("ABCD")},
        // A length field announces the array after it.
        MatchCase{"LengthCounts",
                  LengthForm,
                  Join({{0x01, 0x03, 0x00, 0x41, 0x42, 0x43}, kT}),
                  true,
                  "a",
                  {0x41, 0x42, 0x43}},
        MatchCase{
            "LengthTooLong", LengthForm, {0x01, 0x05, 0x00, 0x41, 0x42, 0x43}, false, nullptr, {}},
        MatchCase{"LengthWithoutTerminator",
                  LengthForm,
                  {0x01, 0x03, 0x00, 0x41, 0x42, 0x43},
                  true,
                  "a",
                  {0x41, 0x42, 0x43}},
        MatchCase{"LengthDataHoldsTerminator", LengthForm, Join({{0x01, 0x02, 0x00}, kT, kT}), true,
                  "a", kT},
        MatchCase{"LengthZero", LengthForm, Join({{0x01, 0x00, 0x00}, kT}), true, "a", {}},
        MatchCase{"LengthCutShort", LengthForm, {0x01, 0x03}, false, nullptr, {}},
        MatchCase{"StopsBeforeLength", LengthForm, {0x01}, false, nullptr, {}},
        MatchCase{"LiteralByteDiffers", LengthForm, {0x02, 0x00, 0x00}, false, nullptr, {}},
        // Fixed arrays take exactly their size.
        MatchCase{
            "FixedFull", FixedForm, Join({Text("d:"), {1, 2, 3, 4}, kT}), true, "d", {1, 2, 3, 4}},
        MatchCase{"FixedShort", FixedForm, Join({Text("d:"), {1, 2, 3}}), false, nullptr, {}},
        MatchCase{"FixedSwallowsTerminator",
                  FixedForm,
                  Join({Text("d:"), {1, 2}, kT}),
                  true,
                  "d",
                  {1, 2, 0x3B, 0x0C}},
        // A named byte takes whatever byte comes.
        MatchCase{"NamedByte", ByteForm, {0xFF, 'X'}, true, nullptr, {}},
        MatchCase{"EndsBeforeFinalLiteral", ByteForm, {0xFF}, true, nullptr, {}},
        // A counted array is read by its count, not cut at a terminator.
        MatchCase{"CountedHoldsTerminator",
                  CountedForm,
                  Join({Text("ex:"), {0x04, 0x00, 0x01}, kT, {0x02}, kT}),
                  true,
                  "r",
                  {0x01, 0x3B, 0x0C, 0x02}},
        MatchCase{"CountedHighByte", CountedForm,
                  Join({Text("ex:"), {0x00, 0x01}, Bytes(256, 0x3B), kT}), true, "r",
                  Bytes(256, 0x3B)},
        MatchCase{"CountedTooLong",
                  CountedForm,
                  Join({Text("ex:"), {0x05, 0x00, 0x01, 0x02}, kT}),
                  false,
                  nullptr,
                  {}},
        MatchCase{"CountedZero", CountedForm, Join({Text("ex:"), {0x00, 0x00}, kT}), true, "r", {}},
        MatchCase{
            "CountedZeroAtEnd", CountedForm, Join({Text("ex:"), {0x00, 0x00}}), true, "r", {}},
        MatchCase{"CountedWithoutTerminator",
                  CountedForm,
                  Join({Text("ex:"), {0x01, 0x00, 0x09}}),
                  true,
                  "r",
                  {0x09}},
        MatchCase{"StopsBeforeCountedData",
                  CountedForm,
                  Join({Text("ex:"), {0x02, 0x00}}),
                  false,
                  nullptr,
                  {}},
        MatchCase{"StopsBeforeCount", CountedForm, Join({Text("ex:"), {0x02}}), false, nullptr, {}},
        // A form for whole replies only: bytes after it are another form's.
        MatchCase{"WholeExactly", WholeForm, Join({Text("ex:"), {0x08, 0x00}, kT}), true, nullptr,
                  {}},
        MatchCase{"WholeWithoutTerminator", WholeForm, Join({Text("ex:"), {0x08, 0x00}}), true,
                  nullptr, {}},
        MatchCase{"WholeFollowedByMore", WholeForm, Join({Text("ex:"), {0x08, 0x00}, kT, kT}),
                  false, nullptr, {}},
        MatchCase{"WholeStopsBeforeField", WholeForm, Text("ex:"), false, nullptr, {}},
        // Only literals left: the reply may end at any element boundary.
        MatchCase{"HeaderOnly", LiteralForm, kH, true, nullptr, {}},
        MatchCase{"HeaderAndBody", LiteralForm, Join({kH, Text("ex:NA"), kT}), true, nullptr, {}},
        MatchCase{"HeaderCutInsideLiteral", LiteralForm, Text("@BD"), false, nullptr, {}},
        MatchCase{"EmptyReply", LiteralForm, {}, false, nullptr, {}}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.label; });

// With no elements there is nothing to compare, so a single byte fits; the empty reply is refused
// even then.
TEST(ReplyMatchEdgeTest, FormWithoutElementsFitsEveryNonEmptyReply) {
    ReplyDefine form(ReplyResult::OK);
    EXPECT_TRUE(form.Parse({0x00}));
    EXPECT_FALSE(form.Parse({}));
}

// The first parse leaves 0x09 in "r". The second reply ends right after its zero count, so no data
// is read for the array, and it has to be emptied explicitly or the caller would see the earlier
// reply's byte.
TEST(ReplyMatchEdgeTest, ZeroCountEmptiesAStaleCapture) {
    ReplyDefine form = CountedForm();
    ASSERT_TRUE(form.Parse(Join({Text("ex:"), {0x01, 0x00, 0x09}, kT})));
    ASSERT_TRUE(form.Parse(Join({Text("ex:"), {0x00, 0x00}})));
    EXPECT_TRUE(form.GetObj<Bytes>(EscpArray("r", 0)).empty());
}

// One two-byte array can serve as the count in place of two named bytes: 0x02 0x00 gives two, so
// "d" takes 0xAA 0xBB and 0xCC is ignored.
TEST(ReplyMatchEdgeTest, CountBytesStayReadable) {
    ReplyDefine form(ReplyResult::OK, "x", EscpArray("ndLndH", 2),
                     EscpArray("d", EscpArray::CountedBy("ndLndH")));
    ASSERT_TRUE(form.Parse(Join({Text("x"), {0x02, 0x00, 0xAA, 0xBB, 0xCC}})));
    // The lookup goes by name: the key has size 0 although the field was defined with 2.
    EXPECT_EQ(form.GetObj<Bytes>(EscpArray("ndLndH", 0)), Bytes({0x02, 0x00}));
    EXPECT_EQ(form.GetObj<Bytes>(EscpArray("d", 0)), Bytes({0xAA, 0xBB}));
}

// Byte 9 of a low-byte-first number weighs 2^72. Summed in 64 bits it would vanish, leaving length
// zero, and the form would wrongly fit with the one byte 0x41 left over.
TEST(ReplyMatchEdgeTest, HugeLengthFieldDoesNotWrap) {
    ReplyDefine form(ReplyResult::OK, EscpLength("n", 10), EscpArray("a", 0));
    Bytes reply(10, 0);
    reply[9] = 0x01;  // beyond any size_t
    reply.push_back(0x41);
    EXPECT_FALSE(form.Parse(reply));
}

// Each reply must carry the walk as far as the faulty element, since the definition is checked
// only there.
struct DefineErrorCase {
    const char* label;
    std::function<ReplyDefine()> form;
    Bytes reply;
};

class ReplyDefineErrorTest : public ::testing::TestWithParam<DefineErrorCase> {};

TEST_P(ReplyDefineErrorTest, ThrowsFromParseElement) {
    // The form is built outside the checked action, so the expected error has to come from Parse
    // and not from construction.
    ReplyDefine form = GetParam().form();
    testutil::ExpectImplementationError([&] { form.Parse(GetParam().reply); },
                                        "Printer command define error", "ParseElement");
}

// These rows spell out what a definition must keep to: a variable array is not followed directly
// by another field, a length field has a width and stands right before an array, and a count
// source comes before its array with a fixed size.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyDefineErrorTest,
    ::testing::Values(
        DefineErrorCase{
            "VarBeforeNamedByte",
            [] { return ReplyDefine(ReplyResult::OK, EscpArray("a", 0), Byte("b", 0)); },
            {1, 2}},
        DefineErrorCase{
            "VarBeforeArray",
            [] { return ReplyDefine(ReplyResult::OK, EscpArray("a", 0), EscpArray("b", 2)); },
            {1, 2}},
        DefineErrorCase{
            "LengthOfWidthZero",
            [] { return ReplyDefine(ReplyResult::OK, EscpLength("n", 0), EscpArray("a", 0)); },
            {1}},
        DefineErrorCase{"LengthLast",
                        [] { return ReplyDefine(ReplyResult::OK, 0x01, EscpLength("n", 2)); },
                        {0x01, 0x00, 0x00}},
        DefineErrorCase{
            "LengthBeforeNamedByte",
            [] { return ReplyDefine(ReplyResult::OK, EscpLength("n", 1), Byte("b", 0)); },
            {0x00, 0x00}},
        DefineErrorCase{
            "CountSourceAbsent",
            [] { return ReplyDefine(ReplyResult::OK, EscpArray("a", EscpArray::CountedBy("nL"))); },
            {0x00}},
        DefineErrorCase{"CountSourceAfterArray",
                        [] {
                            // "nL" would be read only after the array that needs it, so no count
                            // is known when the walk reaches "a".
                            return ReplyDefine(ReplyResult::OK,
                                               EscpArray("a", EscpArray::CountedBy("nL")),
                                               Byte("nL", 0));
                        },
                        {0x00}},
        DefineErrorCase{"CountSourceVariable",
                        [] {
                            // "n" captures 0x01 up to the literal 0x3A, yet a variable array is
                            // not accepted as a count, so the walk throws at "a".
                            return ReplyDefine(ReplyResult::OK, EscpArray("n", 0), 0x3A,
                                               EscpArray("a", EscpArray::CountedBy("n")));
                        },
                        {0x01, 0x3A, 0x05}}),
    [](const ::testing::TestParamInfo<DefineErrorCase>& info) { return info.param.label; });

// A wrong definition stays unnoticed as long as replies fail earlier, so a false result does not
// prove that the form is well defined.
TEST(ReplyDefineErrorEdgeTest, UnreachedDefineErrorIsNotDetected) {
    ReplyDefine lengthLast(ReplyResult::OK, 0x01, EscpLength("n", 2));
    EXPECT_FALSE(lengthLast.Parse({0x02, 0x00, 0x00}));  // mismatch before it
    EXPECT_FALSE(lengthLast.Parse({0x01, 0x05}));        // fewer than its width left
    EXPECT_FALSE(lengthLast.Parse({0x01}));              // the reply ends before it
}

TEST(ReplyDefineErrorEdgeTest, EachDefineErrorNamesItsOwnLine) {
    // The set drops repeated lines, so three entries mean that the three errors are raised at
    // different places and can be told apart by line.
    std::set<int> lines;
    lines.insert(testutil::ExpectImplementationError(
        [] { ReplyDefine(ReplyResult::OK, EscpArray("a", 0), Byte("b", 0)).Parse({1}); },
        "Printer command define error", "ParseElement"));
    lines.insert(testutil::ExpectImplementationError(
        [] { ReplyDefine(ReplyResult::OK, EscpLength("n", 0), EscpArray("a", 0)).Parse({1}); },
        "Printer command define error", "ParseElement"));
    lines.insert(testutil::ExpectImplementationError(
        [] { ReplyDefine(ReplyResult::OK, EscpLength("n", 1)).Parse({0}); },
        "Printer command define error", "ParseElement"));
    EXPECT_EQ(lines.size(), 3u);
}

}  // namespace
}  // namespace ESCP
