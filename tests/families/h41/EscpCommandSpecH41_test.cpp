/*
 * Checks the H41 command catalogue byte by byte, with no printer behind it. An entry of the
 * catalogue gives a pack: its request side is filled through named fields and built into bytes,
 * and its reply side is matched against raw answer bytes and then read through such fields. Two
 * tables hold most of the cases, one of requests and one of replies, and a parameterised test runs
 * each row as a test of its own. Fields are set in a pack taken from the catalogue, while the
 * catalogue itself is made once and shared.
 */
#include "families/h41/EscpCommandSpecH41.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "escp/FieldName.h"
#include "families/h41/ModelNames.h"
#include "tests/escp/ReplyBytes.h"
#include "tests/families/h41/H41Family.h"

namespace ESCP {
namespace {

using testutil::Bytes;
using testutil::Join;
using testutil::kH;
using testutil::kT;
using testutil::Text;
using Byte = EscpValueElementBase<unsigned char>;

// Made on the first call and kept until the process ends, so the reference stays valid in every
// test. It is handed out const, since all tests share it.
const EscpCommandSpec& Spec() {
    static const std::unique_ptr<EscpCommandSpec> spec =
        EscpCommandSpec::Create(testutil::H41Family(), ModelNameH41);
    return *spec;
}

Bytes Zeros(std::size_t n) { return Bytes(n, 0x00); }

// ---- Requests of the entries that differ from the common catalogue.

struct GoldenCase {
    // Also the name of the row's test, so it must be unique in the table and hold nothing but
    // letters, digits and underscores, as GoogleTest demands.
    const char* entry;
    // Takes the catalogue as an argument instead of calling Spec(), so filling the static table
    // builds no catalogue; the command is made when the test runs.
    std::function<EscpCommand(const EscpCommandSpec&)> build;
    Bytes bytes;
    CommandType type;
};

// Lets GoogleTest name a failing row; without it the struct would be printed as a dump of its raw
// bytes.
std::ostream& operator<<(std::ostream& os, const GoldenCase& c) { return os << c.entry; }

// Sets the one field both cleaning rows need. 0xF0 lands in the second of the four bytes after the
// length 04 00, and the other three stay 0: 43 48 04 00, then 00 F0 00 00.
EscpCommand Cleaning(EscpPack<RemoteDefine> pack) {
    pack.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM1, 0), 0xF0);
    return pack.GetRequest().BuildCommand();
}

// Expands to the first two initialisers of a row, the entry's name as text and a function that
// builds the request with no field set. A row made with it therefore expects 0 wherever a field
// would go.
#define BUILT(entry) \
#entry, [](const EscpCommandSpec& spec) { return spec.entry().GetRequest().BuildCommand(); }

// In the D4 rows the two bytes after "ex" are a length, low byte first, that counts what follows
// it: MediaInfo has 08 00 and then the eight bytes 01 00 00 00 1B 00 00 5D. A longer request needs
// its length changed with it.
const GoldenCase kGolden[] = {
    {"CleanHeadExtended",
     [](const EscpCommandSpec& s) { return Cleaning(s.CleanHeadExtended()); },
     {'C', 'H', 0x04, 0x00, 0x00, 0xF0, 0x00, 0x00},
     CommandType::Remote},
    // The common cleaning asks for Cleaning: it gets the extended form.
    {"Cleaning",
     [](const EscpCommandSpec& s) { return Cleaning(s.Cleaning()); },
     {'C', 'H', 0x04, 0x00, 0x00, 0xF0, 0x00, 0x00},
     CommandType::Remote},
    // 70 bytes after the length: ten of the command, 23 3C and the name.
    {BUILT(WriteMediaParameter),
     Join({Text("ex"),
           {0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00, 0x23, 0x3C},
           Zeros(60)}),
     CommandType::D4},
    {BUILT(MediaInfo),
     Join({Text("ex"), {0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x5D}}),
     CommandType::D4},
    {BUILT(DefaultMediaInfo),
     Join({Text("ex"), {0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x36, 0x11, 0x00}}), CommandType::D4},
    {BUILT(QueryWarningInformation), Join({Text("ex"), {0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x50}}),
     CommandType::D4},
    {BUILT(QueryInkCartridgeInfo), Join({Text("ex"), {0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x51}}),
     CommandType::D4},
    {BUILT(Preheat), Join({Text("ex"), {0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x39, 0x00}}),
     CommandType::D4},
};

class H41GoldenRequestTest : public ::testing::TestWithParam<GoldenCase> {};

// Type and flags are compared apart from the bytes because they are not part of them: the cleaning
// rows are Remote, the others D4.
TEST_P(H41GoldenRequestTest, BytesTypeAndNoFlags) {
    const EscpCommand command = GetParam().build(Spec());
    EXPECT_EQ(command.bytes, GetParam().bytes);
    EXPECT_EQ(command.type, GetParam().type);
    EXPECT_EQ(command.flags, 0u);
}

INSTANTIATE_TEST_SUITE_P(ChangedEntries, H41GoldenRequestTest, ::testing::ValuesIn(kGolden),
                         [](const auto& info) { return std::string(info.param.entry); });

// Fills all three variable parts of the parameter write, the bank number, the items and the name,
// and shows that the name alone has a fixed size while the length follows the items.
TEST(H41CatalogueTest, MediaNameIsCutOrFilledToSixtyBytes) {
    auto pack = Spec().WriteMediaParameter();
    pack.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0), 7);
    pack.GetRequest().SetObj<EscpArray>(EscpArray(FieldName::kParameterField, 0),
                                        Bytes{0x03, 0x01, 0x02});
    pack.GetRequest().SetObj<EscpArray>(EscpArray(FieldName::kName, 0), Text("Glossy"));
    // Six letters and 54 zeros make the 60 bytes that 0x3C in the name's head announces.
    const Bytes name = Join({Text("Glossy"), Zeros(54)});
    // The length 0x49 is 73: eight bytes from the four zeros to the bank number's second byte,
    // three of items, two of the name's head and 60 of the name.
    EXPECT_EQ(pack.GetRequest().BuildCommand().bytes,
              Join({Text("ex"),
                    {0x49, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x07, 0x00, 0x03, 0x01, 0x02,
                     0x23, 0x3C},
                    name}));
    // The same pack is used again, so bank and items stay set and only the name is replaced.
    pack.GetRequest().SetObj<EscpArray>(EscpArray(FieldName::kName, 0), Bytes(70, 'n'));
    const Bytes built = pack.GetRequest().BuildCommand().bytes;
    // 17 bytes come before the name: "ex", the two length bytes, eight of the command, three of
    // items and the head 23 3C. A name of 70 bytes adds no more than 60.
    EXPECT_EQ(built.size(), 17u + 60u);
    EXPECT_EQ(Bytes(built.end() - 60, built.end()), Bytes(60, 'n'));
}

// ---- Replies.

struct ReplyCase {
    const char* name;
    // A function that fetches the pack when the test runs, so the table can stand before any
    // catalogue exists.
    std::function<EscpPack<D4Define>(const EscpCommandSpec&)> entry;
    Bytes reply;
    ReplyResult result;
    std::optional<ElementName> field;  // checked on OK when given
    // Compared only where a field is given; the other rows leave it empty.
    Bytes value;
};

std::ostream& operator<<(std::ostream& os, const ReplyCase& c) { return os << c.name; }

// These give the entries one signature, so that a reply row can name its entry with a plain
// function.
EscpPack<D4Define> MediaList(const EscpCommandSpec& s) { return s.MediaInfo(); }
EscpPack<D4Define> Defaults(const EscpCommandSpec& s) { return s.DefaultMediaInfo(); }
EscpPack<D4Define> Warnings(const EscpCommandSpec& s) { return s.QueryWarningInformation(); }
EscpPack<D4Define> Cartridges(const EscpCommandSpec& s) { return s.QueryInkCartridgeInfo(); }
EscpPack<D4Define> Preheat(const EscpCommandSpec& s) { return s.Preheat(); }

// Counts up from 0x40 so that neighbouring bytes differ: a block read one byte too early or too
// late does not compare equal.
Bytes Counting(std::size_t n) {
    Bytes b;
    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(0x40 + i));
    return b;
}

// The four number bytes stay 11 02 1E 00 whatever the block's size, so the rows that vary the
// block change nothing else. 1E is 30, the size a block should have.
Bytes DefaultReply(const Bytes& block) {
    return Join({kH, Text("ex:"), {0x11, 0x02, 0x1E, 0x00}, block, kT});
}

// The media list must carry 0x32, fifty, as its count; 0x0A is refused although the rest fits, and
// the byte after the terminator does no harm. A default block takes exactly 30 bytes, the two of
// the terminator included if need be: 27 and 2 make 29, too few, while 29 or 31 leave bytes behind
// that are not a terminator.
const ReplyCase kReplies[] = {
    {"listOfFifty",
     MediaList,
     Join({kH, Text("ex:"), {0x00, 0x00, 0x5D, 0x32, 0x00, 0x01, 0x02}, kT, {0x09}}),
     ReplyResult::OK,
     FieldName::kMediaReplyField,
     {0x01, 0x02}},
    {"listOfTen",
     MediaList,
     Join({kH, Text("ex:"), {0x00, 0x00, 0x5D, 0x0A, 0x00, 0x01}, kT}),
     ReplyResult::FAILED,
     std::nullopt,
     {}},
    {"listRefused", MediaList, Join({kH, Text("ex:NA"), kT}), ReplyResult::NA, std::nullopt, {}},
    {"defaultsOf30", Defaults, DefaultReply(Counting(30)), ReplyResult::OK, FieldName::kReplyField,
     Counting(30)},
    // The terminator completes a block two bytes short.
    {"defaultsOf28", Defaults, DefaultReply(Counting(28)), ReplyResult::OK, FieldName::kReplyField,
     Join({Counting(28), kT})},
    {"defaultsOf27", Defaults, DefaultReply(Counting(27)), ReplyResult::FAILED, std::nullopt, {}},
    {"defaultsOf29", Defaults, DefaultReply(Counting(29)), ReplyResult::FAILED, std::nullopt, {}},
    {"defaultsOf31", Defaults, DefaultReply(Counting(31)), ReplyResult::FAILED, std::nullopt, {}},
    {"defaultsRefusedWithNumbers",
     Defaults,
     Join({kH, Text("ex:"), {0x11, 0x02, 0x00, 0x00}, Text("NA"), kT}),
     ReplyResult::NA,
     std::nullopt,
     {}},
    // Four bytes of numbers are taken before "NA": two leave it unreadable.
    {"defaultsRefusedShort",
     Defaults,
     Join({kH, Text("ex:"), {0x01, 0x02}, Text("NA"), kT}),
     ReplyResult::FAILED,
     std::nullopt,
     {}},
    {"defaultsRefusedBare", Defaults, Join({Text("ex:NA"), kT}), ReplyResult::NA, std::nullopt, {}},
    {"warnings",
     Warnings,
     Join({kH, Text("ex:"), {0x03, 0x00, 0x0A, 0x0B, 0x0C}, kT}),
     ReplyResult::OK,
     FieldName::kWarningInformation,
     {0x0A, 0x0B, 0x0C}},
    {"warningsCountNotRead",
     Warnings,
     Join({kH, Text("ex:"), {0x09, 0x09, 0x0A}, kT}),
     ReplyResult::OK,
     FieldName::kWarningInformation,
     {0x0A}},
    {"warningsRefused", Warnings, Join({Text("ex:NA"), kT}), ReplyResult::NA, std::nullopt, {}},
    // Would read as count "NA" and no field: a refusal is no answer.
    {"warningsRefusedWithHeader",
     Warnings,
     Join({kH, Text("ex:NA"), kT}),
     ReplyResult::NA,
     std::nullopt,
     {}},
    // Tried first, a refusal fits whatever follows it or when cut short;
    // count bytes that read "NA" are an answer once data follow them.
    {"warningsRefusedThenMore",
     Warnings,
     Join({kH, Text("ex:NA"), kT, {0x00, 0x00}, kT}),
     ReplyResult::NA,
     std::nullopt,
     {}},
    {"warningsRefusedUnterminated", Warnings, Join({kH, Text("ex:NA")}), ReplyResult::NA,
     std::nullopt, {}},
    {"warningsCountsReadingNA",
     Warnings,
     Join({kH, Text("ex:NA"), {0x01, 0x02}, kT}),
     ReplyResult::OK,
     FieldName::kWarningInformation,
     {0x01, 0x02}},
    {"cartridges",
     Cartridges,
     Join({kH, Text("ex:"), {0x03, 0x00, 0x0A, 0x0B, 0x0C}, kT}),
     ReplyResult::OK,
     FieldName::kInkCartridgeInfo,
     {0x0A, 0x0B, 0x0C}},
    {"cartridgesRefused", Cartridges, Join({Text("ex:NA"), kT}), ReplyResult::NA, std::nullopt, {}},
    {"cartridgesRefusedWithHeader",
     Cartridges,
     Join({kH, Text("ex:NA"), kT}),
     ReplyResult::NA,
     std::nullopt,
     {}},
    {"cartridgesRefusedThenMore",
     Cartridges,
     Join({kH, Text("ex:NA"), kT, {0x04}, kT}),
     ReplyResult::NA,
     std::nullopt,
     {}},
    {"cartridgesGarbage", Cartridges, Text("zz"), ReplyResult::FAILED, std::nullopt, {}},
    {"preheatOk", Preheat, Join({Text("ex:OK"), kT}), ReplyResult::OK, std::nullopt, {}},
    {"preheatRefused", Preheat, Join({kH, Text("ex:NA"), kT}), ReplyResult::NA, std::nullopt, {}},
    {"preheatBusy", Preheat, Join({Text("ex:BUSY"), kT}), ReplyResult::BUSY, std::nullopt, {}},
    {"preheatBusyWithHeader",
     Preheat,
     Join({kH, Text("ex:BUSY"), kT}),
     ReplyResult::BUSY,
     std::nullopt,
     {}},
};

class H41ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(H41ReplyTest, MatchesAsExpected) {
    const ReplyCase& c = GetParam();
    auto pack = c.entry(Spec());
    // Asserted, not just expected, because the field below is read from the reply that this call
    // matched.
    ASSERT_EQ(pack.ParseReply(c.reply), c.result);
    // Rows that are refused or fail give no field, and neither does an accepted preheat, whose
    // answer carries no data.
    if (c.field) {
        EXPECT_EQ(pack.GetMatchedReply()->GetObj<Bytes>(EscpArray(*c.field, 0)), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, H41ReplyTest, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

// The first two numbers of the reply differ, 0x11 and 0x02, so reading the wrong one would show.
TEST(H41CatalogueTest, DefaultMediaEchoTheNumberAsked) {
    auto pack = Spec().DefaultMediaInfo();
    ASSERT_EQ(pack.ParseReply(DefaultReply(Counting(30))), ReplyResult::OK);
    EXPECT_EQ(pack.GetMatchedReply()->GetObj<unsigned char>(Byte(FieldName::kM2, 0)), 0x02);
}

}  // namespace
}  // namespace ESCP
