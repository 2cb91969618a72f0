// The base catalogue as every family finds it: the entries only other
// families have are programming errors when asked for, a family removes an
// entry it does not have in one line, and the builders a family changes an
// entry with make the common entry from the same bytes and replies.
#include "escp/EscpCommandSpec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Adds nothing, so the entries it answers with are the base's own forms.
class BaseCatalogue : public EscpCommandSpec {};

// A family without the preheat command.
class NoPreheatCatalogue : public EscpCommandSpec {
public:
    // __func__ yields the bare name "Preheat", which is the name the error has to carry.
    EscpPack<D4Define> Preheat() const override { NoSuchCommand(__func__); }
};

struct AbsentCase {
    const char* entry;
    std::function<void(const EscpCommandSpec&)> call;
};

// Lets GoogleTest print a failing parameter by its entry name; it must stay in the namespace of
// AbsentCase to be found.
std::ostream& operator<<(std::ostream& os, const AbsentCase& c) { return os << c.entry; }

// Expands to two initializers, the entry's name as text and a lambda calling it, so the braces
// around one CALL fill both members of AbsentCase and the two cannot drift apart.
#define CALL(entry) #entry, [](const EscpCommandSpec& spec) { spec.entry(); }

const AbsentCase kOtherFamiliesEntries[] = {
    {CALL(RemoteSV)},
    {CALL(CleanHeadExtended)},
    {CALL(CopyMediaAdjustment)},
    {CALL(GetDefaultMediaParametersK63)},
    {CALL(QueryWarningInformation)},
    {CALL(QueryInkCartridgeInfo)},
};

// Holds no state, since each case carries both the call to make and the name to expect.
class AbsentEntryTest : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(AbsentEntryTest, BaseFormIsAProgrammingErrorNamingTheEntry) {
    const BaseCatalogue spec;
    testutil::ExpectImplementationError([&] { GetParam().call(spec); },
                                        "Printer command not in this family", GetParam().entry);
}

// The entry names serve as test name suffixes; being C++ identifiers without underscores, they
// satisfy GoogleTest's rules for such names.
INSTANTIATE_TEST_SUITE_P(OtherFamilies, AbsentEntryTest, ::testing::ValuesIn(kOtherFamiliesEntries),
                         [](const auto& info) { return std::string(info.param.entry); });

// The calls go through a base reference, as code that knows only the common catalogue makes them,
// so the override is reached by virtual dispatch. The second half shows that an entry the family
// does not override still builds the base's bytes.
TEST(AbsentEntryTest, FamilyRemovesOneEntryAndKeepsTheOthers) {
    const NoPreheatCatalogue family;
    const EscpCommandSpec& spec = family;
    testutil::ExpectImplementationError([&] { spec.Preheat(); },
                                        "Printer command not in this family", "Preheat");
    const BaseCatalogue base;
    EXPECT_EQ(spec.InitializeMedia().GetRequest().BuildCommand().bytes,
              base.InitializeMedia().GetRequest().BuildCommand().bytes);
}

// ---- The builders behind the common entries, as a family calls them.

// A family whose information block has one section and whose cleaning goes
// with other send options, made with its bank count.
class BuilderCatalogue : public EscpCommandSpec {
public:
    // The bank count goes to the base, which checks its range and uses it when matching the media
    // list reply.
    explicit BuilderCatalogue(int banks) : EscpCommandSpec(banks) {}
    EscpPack<D4Define> PrinterInfoBlock() const override { return PrinterInfoBlockForm(0x10); }
    EscpPack<RemoteDefine> Cleaning() const override { return CleaningForm(0x40); }
};

// Takes the pack by value, so the caller's catalogue entry is not touched, and sets one named byte
// before building. SetObj ignores a name the request does not have, so the same call also works on
// a form whose byte is fixed.
template <typename Pack>
EscpCommand BuiltWith(Pack pack, ElementName field, unsigned char value) {
    pack.GetRequest().template SetObj<unsigned char>(Byte(field, 0), value);
    return pack.GetRequest().BuildCommand();
}

// The section asked for goes out in the common block read; a family's
// fixed section goes out whatever is asked.
TEST(FormBuilderTest, InformationBlockSendsTheSectionAskedOrTheFamilysOwn) {
    const BaseCatalogue base;
    const BuilderCatalogue family(10);
    const struct {
        const EscpCommandSpec& spec;
        unsigned char section;
    } cases[] = {{base, 0x20}, {family, 0x10}};
    for (const auto& c : cases) {
        auto pack = c.spec.PrinterInfoBlock();
        // Setting the high byte alone shows its place: it is the second byte after the section,
        // behind a low byte that stays 0. The count 0x0C covers the twelve bytes that follow it,
        // six up to and including the section and six after it.
        pack.GetRequest().SetObj<unsigned char>(Byte("mH", 0), 0x02);
        const EscpCommand command = BuiltWith(std::move(pack), "m1", 0x20);
        EXPECT_EQ(command.bytes, Join({Text("ex"),
                                       {0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x36, c.section},
                                       {0x00, 0x02, 0x00, 0x00, 0x00, 0x00}}));
        EXPECT_EQ(command.type, CommandType::D4);
        EXPECT_EQ(command.flags, 0u);
    }
}

// Both forms take the same replies: a chunk, whose count the data follow,
// and the refusals; a chunk shorter than its count is none.
TEST(FormBuilderTest, InformationBlockOfOneSectionTakesTheCommonReplies) {
    // The count 0x02 0x00 is little-endian and covers only the two data bytes 0xAA 0xBB, not the
    // 0x3A between count and data.
    const Bytes chunk =
        Join({kH, Text("ex:"), {0x10}, Bytes(8, 0x00), {0x02, 0x00}, {0x3A, 0xAA, 0xBB}, kT});
    // Promises five data bytes but ends after two, so the parse has to fail instead of handing out
    // a partial chunk.
    const Bytes cut = Join({kH, Text("ex:"), {0x10}, Bytes(8, 0x00), {0x05, 0x00}, {0x3A, 0xAA}});
    const struct {
        Bytes reply;
        ReplyResult result;
    } cases[] = {
        {chunk, ReplyResult::OK},
        {Join({kH, Text("ex:NA"), kT}), ReplyResult::NA},
        {Join({Text("ex:NA"), kT}), ReplyResult::NA},
        {cut, ReplyResult::FAILED},
    };
    const BaseCatalogue base;
    const BuilderCatalogue family(10);
    for (const auto& c : cases) {
        auto common = base.PrinterInfoBlock();
        auto sectioned = family.PrinterInfoBlock();
        EXPECT_EQ(common.ParseReply(c.reply), c.result);
        EXPECT_EQ(sectioned.ParseReply(c.reply), c.result);
    }
    // A matched reply can be read by field name only after a successful parse. The reply's section
    // byte 0x10 is read back as "m1" even though the family's request has its section fixed.
    auto sectioned = family.PrinterInfoBlock();
    ASSERT_EQ(sectioned.ParseReply(chunk), ReplyResult::OK);
    EXPECT_EQ(sectioned.GetMatchedReply()->GetObj<Bytes>(EscpArray("d", 0)), Bytes({0xAA, 0xBB}));
    EXPECT_EQ(sectioned.GetMatchedReply()->GetObj<unsigned char>(Byte("m1", 0)), 0x10);
}

TEST(FormBuilderTest, CleaningKeepsItsBytesAndCarriesTheFlagsGiven) {
    const BaseCatalogue base;
    const BuilderCatalogue family(10);
    const EscpCommand common = BuiltWith(base.Cleaning(), "m1", 0xF0);
    const EscpCommand flagged = BuiltWith(family.Cleaning(), "m1", 0xF0);
    // The count 0x02 0x00 covers the zero byte and the 0xF0 set as "m1". The flags 0x40 travel
    // beside the bytes in the command and must not show up in them.
    const Bytes bytes = {'C', 'H', 0x02, 0x00, 0x00, 0xF0};
    EXPECT_EQ(common.bytes, bytes);
    EXPECT_EQ(flagged.bytes, bytes);
    EXPECT_EQ(common.type, CommandType::Remote);
    EXPECT_EQ(flagged.type, CommandType::Remote);
    EXPECT_EQ(common.flags, 0u);
    EXPECT_EQ(flagged.flags, 0x40u);
    // Cleaning defines no replies, so even a well-formed OK is reported as not defined, not as a
    // success or a failure.
    EXPECT_EQ(family.Cleaning().ParseReply(Join({Text("ex:OK"), kT})), ReplyResult::NOT_DEFINED);
}

// ---- The media list of a catalogue made with a bank count.

Bytes MediaList(std::uint16_t count, std::size_t changes) {
    // The count goes low byte first, so 300 becomes 0x2C 0x01. The number of change bytes is
    // passed separately, which lets a test combine any count with a payload of any length.
    return Join({kH,
                 Text("ex:"),
                 {0x00, 0x00, 0x5D, static_cast<unsigned char>(count & 0xFF),
                  static_cast<unsigned char>(count >> 8)},
                 Bytes(changes, 0x01),
                 kT});
}

// The counts include both ends of the allowed range, 1 and 0xFFFF, and 300, which needs both count
// bytes. The three change bytes are accepted with each of them, so the count is compared with the
// bank count and not with the length of the payload.
TEST(MediaListCountTest, MadeWithABankCountTakesOnlyThatCount) {
    for (const int banks : {1, 10, 50, 300, 0xFFFF}) {
        const BuilderCatalogue family(banks);
        const auto count = static_cast<std::uint16_t>(banks);
        auto answer = family.MediaInfo();
        ASSERT_EQ(answer.ParseReply(MediaList(count, 3)), ReplyResult::OK) << banks;
        EXPECT_EQ(answer.GetMatchedReply()->GetObj<Bytes>(EscpArray("replyField", 0)),
                  Bytes(3, 0x01));
        // Flipping bit 8 leaves the low byte alone: 10 becomes 266, or 0x0A 0x01, which a
        // comparison of the low byte only would accept. For 0xFFFF the count plus one wraps to 0,
        // still a wrong count.
        for (const std::uint16_t other :
             {std::uint16_t(count - 1), std::uint16_t(count + 1), std::uint16_t(count ^ 0x0100)}) {
            auto wrong = family.MediaInfo();
            EXPECT_EQ(wrong.ParseReply(MediaList(other, 3)), ReplyResult::FAILED)
                << banks << " " << other;
        }
        // The bank count restricts only the list itself; a refusal carries no count and is still
        // recognized. The request is the same with or without a bank count.
        auto refused = family.MediaInfo();
        EXPECT_EQ(refused.ParseReply(Join({kH, Text("ex:NA"), kT})), ReplyResult::NA) << banks;
        EXPECT_EQ(family.MediaInfo().GetRequest().BuildCommand().bytes,
                  BaseCatalogue().MediaInfo().GetRequest().BuildCommand().bytes);
    }
}

TEST(MediaListCountTest, MadeWithoutOneTakesAnyCount) {
    // 0x0132 has 0x32 as its low byte, the same as a count of 50, so "nL" alone does not tell the
    // two apart.
    for (const std::uint16_t count : {0, 3, 10, 50, 0x0132}) {
        auto answer = BaseCatalogue().MediaInfo();
        ASSERT_EQ(answer.ParseReply(MediaList(count, 3)), ReplyResult::OK) << count;
        EXPECT_EQ(answer.GetMatchedReply()->GetObj<unsigned char>(Byte("nL", 0)), count & 0xFF);
    }
}

// The range is 1 to 0xFFFF, what two count bytes can hold. An explicit 0 is refused too and does
// not mean "any count"; that is had by leaving the argument out. The error comes from the
// constructor, before any entry is asked for.
TEST(MediaListCountTest, BankCountOutsideTheCountBytesIsAProgrammingError) {
    for (const int banks : {0, -1, 0x10000}) {
        testutil::ExpectImplementationError([&] { BuilderCatalogue family(banks); },
                                            "Media list bank count out of range",
                                            "EscpCommandSpec");
    }
}

}  // namespace
}  // namespace ESCP
