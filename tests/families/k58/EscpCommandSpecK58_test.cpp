/*
 * Checks the K58 family's command entries in both directions: the bytes, type and flags of the
 * requests they build, and the result they give for reply bytes. An entry of the spec returns a
 * pack, whose request is filled by field name and then built, and whose ParseReply sorts a reply
 * into a ReplyResult. Two tables drive most cases through parameterized tests. Separate tests
 * cover the length count of a parameter write and the fields left after a match.
 */
#include "escp/EscpCommandSpec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "families/k58/ModelNames.h"
#include "tests/escp/ReplyBytes.h"
#include "tests/families/k58/K58Family.h"

namespace ESCP {
namespace {

using testutil::Bytes;
using testutil::Join;
using testutil::kH;
using testutil::kT;
using testutil::Text;
using Byte = EscpValueElementBase<unsigned char>;

const EscpCommandSpec& Spec() {
    // Created on the first call and then shared by the tests. It is const, and the tests change
    // only the packs it returns. The tables below receive it as an argument when a test runs, so
    // they do not need it during static initialisation.
    static const std::unique_ptr<EscpCommandSpec> spec =
        EscpCommandSpec::Create(testutil::K58Family(), ModelNameK58);
    return *spec;
}

// ---- Requests of the entries whose bytes, type or flags are the family's.

struct GoldenCase {
    // Also used as the test name, so it must be unique and contain only letters, digits and
    // underscores.
    const char* entry;
    std::function<EscpCommand(const EscpCommandSpec&)> build;
    Bytes bytes;
    CommandType type;
    std::uint64_t flags;
};

// Lets gtest print the entry name for a failed case instead of a dump of the object's bytes.
std::ostream& operator<<(std::ostream& os, const GoldenCase& c) { return os << c.entry; }

template <typename Pack>
EscpCommand WithCleaningKind(Pack pack) {
    // The pack is a by-value copy, so filling its field affects no other case. The template
    // keyword is needed because the type of the request depends on Pack.
    pack.GetRequest().template SetObj<unsigned char>(Byte("m1", 0), 0xF0);
    return pack.GetRequest().BuildCommand();
}

// The name record is 62 bytes: two leading bytes, then 60 bytes for the name. The second byte,
// 0x3C, is 60 and equals that length.
Bytes NameField() { return Join({{0x23, 0x3C}, Bytes(60, 0x00)}); }

// In each row, bytes 2 and 3 hold the number of bytes after them, low byte first. Cleaning has 2
// (00 F0) and CleanHeadExtended has 4. The empty parameter write has 0x46, which is 70: 8 header
// bytes plus the 62 of the name record. Anyone who adds a byte to an expected request must raise
// this count as well.
const GoldenCase kGolden[] = {
    {"Cleaning",
     [](const EscpCommandSpec& s) { return WithCleaningKind(s.Cleaning()); },
     {'C', 'H', 0x02, 0x00, 0x00, 0xF0},
     CommandType::Remote,
     0x40},
    {"CleanHeadExtended",
     [](const EscpCommandSpec& s) { return WithCleaningKind(s.CleanHeadExtended()); },
     {'C', 'H', 0x04, 0x00, 0x00, 0xF0, 0x00, 0x00},
     CommandType::Remote,
     0},
    {"RemoteSV",
     [](const EscpCommandSpec& s) { return s.RemoteSV().GetRequest().BuildCommand(); },
     {'S', 'V', 0x00, 0x00},
     CommandType::Remote,
     0x40},
    {"CopyMediaAdjustment",
     [](const EscpCommandSpec& s) {
         auto pack = s.CopyMediaAdjustment();
         // The values 3 and 7 differ, so a swap of the two fields would show in the last two
         // bytes.
         pack.GetRequest().SetObj<unsigned char>(Byte("m2", 0), 3);
         pack.GetRequest().SetObj<unsigned char>(Byte("m3", 0), 7);
         return pack.GetRequest().BuildCommand();
     },
     {'e', 'x', 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x10, 0x03, 0x07},
     CommandType::D4,
     0},
    {"WriteMediaParameterEmpty",
     [](const EscpCommandSpec& s) { return s.WriteMediaParameter().GetRequest().BuildCommand(); },
     Join({{'e', 'x', 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00}, NameField()}),
     CommandType::D4, 0},
    {"PrinterInfoBlock",
     [](const EscpCommandSpec& s) {
         auto pack = s.PrinterInfoBlock();
         pack.GetRequest().SetObj<unsigned char>(Byte("mH", 0), 0x10);
         pack.GetRequest().SetObj<unsigned char>(Byte("n3", 0), 0x10);
         // The section is no field: setting one changes nothing.
         pack.GetRequest().SetObj<unsigned char>(Byte("m1", 0), 0x20);
         return pack.GetRequest().BuildCommand();
     },
     {'e', 'x', 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x36, 0x10, 0x00, 0x10, 0x00, 0x00, 0x10, 0x00},
     CommandType::D4,
     0},
    {"DefaultMediaK63",
     [](const EscpCommandSpec& s) {
         // No field is set, so these are the entry's default bytes.
         return s.GetDefaultMediaParametersK63().GetRequest().BuildCommand();
     },
     {'e', 'x', 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x36, 0x11, 0x00},
     CommandType::D4,
     0},
};

class K58GoldenRequestTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(K58GoldenRequestTest, BuildsItsBytesTypeAndFlags) {
    const EscpCommand command = GetParam().build(Spec());
    // The three parts are separate EXPECT checks, so one run reports all that differ.
    EXPECT_EQ(command.bytes, GetParam().bytes);
    EXPECT_EQ(command.type, GetParam().type);
    EXPECT_EQ(command.flags, GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(FamilyEntries, K58GoldenRequestTest, ::testing::ValuesIn(kGolden),
                         [](const auto& info) { return std::string(info.param.entry); });

// The parameter write of each model: 87 (K58) and 81 (K63) bytes of items,
// then the name record; the count covers both.
TEST(EscpCommandSpecK58RequestTest, ParameterWriteCountsItemsAndName) {
    // With 87 item bytes the command has 12 + 87 + 62 = 161 bytes and a count of 157. With 81 it
    // has 155 and a count of 151.
    for (const std::size_t items : {87u, 81u}) {
        auto pack = Spec().WriteMediaParameter();
        // The item field takes the length of the data it is given. Left unset, it adds nothing, as
        // the WriteMediaParameterEmpty row shows.
        pack.GetRequest().SetObj<EscpArray>(EscpArray("parameterField", 0), Bytes(items, 0x11));
        pack.GetRequest().SetObj<EscpArray>(EscpArray("name", 0), Text("Roll"));
        pack.GetRequest().SetObj<unsigned char>(Byte("m2", 0), 5);
        const Bytes built = pack.GetRequest().BuildCommand().bytes;
        // Must be an ASSERT, because the checks below index into the command and step back 62
        // bytes from its end.
        ASSERT_EQ(built.size(), 12 + items + 62) << items;
        // Combines the low and high count bytes. The 4 left out are the two command letters and
        // the count itself.
        EXPECT_EQ(built[2] + 256u * built[3], built.size() - 4);
        EXPECT_EQ(built[10], 5);
        // Six bytes from the start of the name record: its two leading bytes and the four letters
        // of "Roll".
        EXPECT_EQ(Bytes(built.end() - 62, built.end() - 56), Join({{0x23, 0x3C}, Text("Roll")}));
        // The name is padded with zeros to its full 60 bytes, so four letters leave 56.
        EXPECT_EQ(Bytes(built.end() - 56, built.end()), Bytes(56, 0x00));
    }
}

// ---- Replies.

template <typename Pack>
ReplyResult Match(Pack pack, const Bytes& reply) {
    // Parses with its own copy of the pack and returns just the result. A test that needs the
    // matched fields must keep a pack itself, as FieldsOfTheMatchedAnswers does.
    return pack.ParseReply(reply);
}

// Builds a default-parameter reply whose count agrees with its block, so a rejected case fails
// because of its length and not because of a wrong count. The size must stay below 256, since just
// the low count byte is filled.
Bytes Defaults(std::size_t size) {
    Bytes block(size, 0x21);
    return Join(
        {kH, Text("ex:"), {0x00, 0x02}, {static_cast<unsigned char>(size), 0x00}, block, kT});
}

struct ReplyCase {
    const char* name;
    // Hides the type of the pack, which may differ from entry to entry, so that one table can hold
    // them all.
    std::function<ReplyResult(const EscpCommandSpec&, const Bytes&)> match;
    Bytes reply;
    ReplyResult result;
};

std::ostream& operator<<(std::ostream& os, const ReplyCase& c) { return os << c.name; }

// Turns an entry name into a function that makes a fresh pack and matches one reply against it. A
// macro is needed because the name is used as a member call.
#define MATCH(entry) [](const EscpCommandSpec& s, const Bytes& r) { return Match(s.entry(), r); }

// The byte 0x32 is 50 and matches the 50 entries that follow.
const Bytes kList50 = Join({kH, Text("ex:"), {0x00, 0x00, 0x5D, 0x32, 0x00}, Bytes(50, 1), kT});
// The count 0x0A agrees with its ten entries, so the FAILED expected for this reply comes from the
// list length itself.
const Bytes kList10 = Join({kH, Text("ex:"), {0x00, 0x00, 0x5D, 0x0A, 0x00}, Bytes(10, 1), kT});

// Block lengths are fixed for each entry, but a block exactly two bytes short also passes, because
// the two end bytes fill it: 73 + 2 = 75, and 67 + 2 = 69 for K63. Ink slot replies vary in
// length, so refusals that echo bytes before "NA" must not be taken for a count and states. BUSY
// is a result just for entries that define it: Preheat reports it, while CopyMediaAdjustment and
// WriteMediaParameter give FAILED. Entries without a reply give NOT_DEFINED even for "ex:OK".
const ReplyCase kReplies[] = {
    {"listOfFifty", MATCH(MediaInfo), kList50, ReplyResult::OK},
    {"listOfTen", MATCH(MediaInfo), kList10, ReplyResult::FAILED},
    {"listRefused", MATCH(MediaInfo), Join({Text("ex:NA"), kT}), ReplyResult::NA},
    {"defaults75", MATCH(DefaultMediaInfo), Defaults(75), ReplyResult::OK},
    {"defaults73", MATCH(DefaultMediaInfo), Defaults(73), ReplyResult::OK},
    {"defaults69", MATCH(DefaultMediaInfo), Defaults(69), ReplyResult::FAILED},
    {"defaults76", MATCH(DefaultMediaInfo), Defaults(76), ReplyResult::FAILED},
    {"k63defaults69", MATCH(GetDefaultMediaParametersK63), Defaults(69), ReplyResult::OK},
    {"k63defaults67", MATCH(GetDefaultMediaParametersK63), Defaults(67), ReplyResult::OK},
    {"k63defaults75", MATCH(GetDefaultMediaParametersK63), Defaults(75), ReplyResult::FAILED},
    {"defaultsRefused", MATCH(DefaultMediaInfo),
     Join({kH, Text("ex:"), {0x00, 0x02, 0x00, 0x00}, Text("NA"), kT}), ReplyResult::NA},
    {"inkSlots", MATCH(InkSlotState), Join({kH, Text("ex:"), {8, 8}, Bytes(8, 1), kT}),
     ReplyResult::OK},
    // No states: not a refusal cut short.
    {"inkSlotsNone", MATCH(InkSlotState), Join({kH, Text("ex:"), {8, 0}, kT}), ReplyResult::OK},
    // A refusal with its four echo bytes is a refusal, not two counts and states.
    {"inkSlotsRefusedWithEcho", MATCH(InkSlotState),
     Join({kH, Text("ex:"), {0x00, 0x47, 0x00, 0x00}, Text("NA"), kT}), ReplyResult::NA},
    {"inkSlotsRefusedEchoingTheEnd", MATCH(InkSlotState),
     Join({kH, Text("ex:"), {0x00, 0x04}, kT, Text("NA"), kT}), ReplyResult::NA},
    {"inkSlotsRefusedEchoingACount", MATCH(InkSlotState),
     Join({kH, Text("ex:"), {0x00, 0x04, 0x00, 0x00}, Text("NA"), kT}), ReplyResult::NA},
    // Echoes that start with the whole answer without states.
    {"inkSlotsRefusedEchoingNoStates", MATCH(InkSlotState),
     Join({kH, Text("ex:"), {0x00, 0x00}, kT, Text("NA"), kT}), ReplyResult::NA},
    {"inkSlotsRefusedEchoingACountAndNoStates", MATCH(InkSlotState),
     Join({kH, Text("ex:"), {0x08, 0x00}, kT, Text("NA"), kT}), ReplyResult::NA},
    {"inkSlotsNoneUnterminated", MATCH(InkSlotState), Join({kH, Text("ex:"), {8, 0}}),
     ReplyResult::OK},
    {"inkSlotsNoneFollowedByMore", MATCH(InkSlotState), Join({kH, Text("ex:"), {8, 0}, kT, {1}}),
     ReplyResult::OK},
    {"inkSlotsRefusedWithHeader", MATCH(InkSlotState), Join({kH, Text("ex:NA"), kT}),
     ReplyResult::NA},
    {"inkSlotsRefused", MATCH(InkSlotState), Join({Text("ex:NA"), kT}), ReplyResult::NA},
    {"preheatBareRefusal", MATCH(Preheat), Join({Text("ex:NA"), kT}), ReplyResult::NA},
    {"preheatBusy", MATCH(Preheat), Join({Text("ex:BUSY"), kT}), ReplyResult::BUSY},
    {"preheatOk", MATCH(Preheat), Join({Text("ex:OK"), kT}), ReplyResult::OK},
    {"copyOk", MATCH(CopyMediaAdjustment), Join({Text("ex:OK"), kT}), ReplyResult::OK},
    {"copyRefused", MATCH(CopyMediaAdjustment), Join({kH, Text("ex:NA"), kT}), ReplyResult::NA},
    {"copyBusyIsNoAnswer", MATCH(CopyMediaAdjustment), Join({Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"parametersBusyIsNoAnswer", MATCH(WriteMediaParameter), Join({kH, Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"cleaningHasNoReply", MATCH(Cleaning), Join({Text("ex:OK"), kT}), ReplyResult::NOT_DEFINED},
    {"serviceHasNoReply", MATCH(RemoteSV), Join({Text("ex:OK"), kT}), ReplyResult::NOT_DEFINED},
};

class K58ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(K58ReplyTest, MatchesAsTheFormsSay) {
    EXPECT_EQ(GetParam().match(Spec(), GetParam().reply), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(FamilyReplies, K58ReplyTest, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EscpCommandSpecK58ReplyTest, FieldsOfTheMatchedAnswers) {
    auto list = Spec().MediaInfo();
    // ASSERT guards the next line, which uses the matched reply without testing it.
    ASSERT_EQ(list.ParseReply(kList50), ReplyResult::OK);
    // Fields are found by name, and the spelling belongs to the entry: "replyField" here, but
    // "reply field" with a space for the two entries below.
    EXPECT_EQ(list.GetMatchedReply()->GetObj<Bytes>(EscpArray("replyField", 0)), Bytes(50, 1));

    // Two bytes short: the end of the reply completes the block.
    auto defaults = Spec().DefaultMediaInfo();
    ASSERT_EQ(defaults.ParseReply(Defaults(73)), ReplyResult::OK);
    const Bytes block = defaults.GetMatchedReply()->GetObj<Bytes>(EscpArray("reply field", 0));
    ASSERT_EQ(block.size(), 75u);
    // The block thus ends in terminator bytes, not data: 73 bytes of 0x21 and then kT. Code that
    // reads the last two parameters of a short block must allow for this.
    EXPECT_EQ(Bytes(block.end() - 2, block.end()), kT);
    // Reads the 0x02 that Defaults places just before the count.
    EXPECT_EQ(defaults.GetMatchedReply()->GetObj<unsigned char>(Byte("m2", 0)), 2);

    // The count may claim more states than follow; the reader cuts it.
    auto slots = Spec().InkSlotState();
    // The count says 3 but five states follow. The match still succeeds and hands on both
    // unchanged, the count as 3 and all five bytes, so limiting the states to the count is left to
    // the caller.
    ASSERT_EQ(slots.ParseReply(Join({kH, Text("ex:"), {8, 3}, {1, 0, 1, 1, 1}, kT})),
              ReplyResult::OK);
    EXPECT_EQ(slots.GetMatchedReply()->GetObj<unsigned char>(Byte("n1", 0)), 3);
    EXPECT_EQ(slots.GetMatchedReply()->GetObj<Bytes>(EscpArray("reply field", 0)),
              Bytes({1, 0, 1, 1, 1}));
}

}  // namespace
}  // namespace ESCP
