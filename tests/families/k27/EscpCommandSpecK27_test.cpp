// The K27 catalogue: which model names get one, the entries whose bytes or
// replies differ from the common forms, and the entries it lacks.
#include "families/k27/EscpCommandSpecK27.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "escp/FieldName.h"
#include "families/k27/ModelNames.h"
#include "tests/escp/ReplyBytes.h"
#include "tests/families/k27/K27Family.h"

namespace ESCP {
namespace {

using testutil::Bytes;
using testutil::Join;
using testutil::kH;
using testutil::kT;
using testutil::Text;
using Byte = EscpValueElementBase<unsigned char>;

// The spec is built once, on the first call, and the tests of this program share it through a
// const reference. K27Family() finishes building its own static first, so the family is destroyed
// after the spec that was made from it.
const EscpCommandSpec& Spec() {
    static const std::unique_ptr<EscpCommandSpec> spec =
        EscpCommandSpec::Create(testutil::K27Family(), ModelNameK27);
    return *spec;
}

TEST(EscpCommandSpecK27Test, EmptyParameterWriteIsSeventyFourBytesEndingInTheNameField) {
    // With no field set, the count byte 46h is 70: everything after "ex" and the two count bytes,
    // so 2 + 2 + 70 = 74. The byte 3Ch before the name field is 60, the field's full width, even
    // though no name was given.
    auto pack = Spec().WriteMediaParameter();
    const EscpCommand command = pack.GetRequest().BuildCommand();
    const Bytes expected =
        Join({Text("ex"),
              {0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00, 0x23, 0x3C},
              Bytes(60, 0x00)});
    EXPECT_EQ(command.bytes, expected);
    EXPECT_EQ(command.bytes.size(), 74u);
}

TEST(EscpCommandSpecK27Test, ParameterWriteCountsParametersAndNameAndPadsAShortName) {
    auto pack = Spec().WriteMediaParameter();
    // The values set here stay in the pack's request between GetRequest() calls, and
    // BuildCommand() later puts them together with the counts.
    pack.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0), 3);
    pack.GetRequest().SetObj<EscpArray>(EscpArray(FieldName::kParameterField, 0),
                                        Bytes{0x01, 0x01, 0x07});
    pack.GetRequest().SetObj<EscpArray>(EscpArray(FieldName::kName, 0), Text("Paper"));
    const EscpCommand command = pack.GetRequest().BuildCommand();
    Bytes name = Text("Paper");
    name.resize(60, 0x00);
    // Three parameter bytes raise the leading count from 46h to 49h. The name count stays at 3Ch
    // because "Paper" is padded with zeros to 60 bytes, so the count is that of the field and not
    // of the five letters.
    const Bytes expected = Join({Text("ex"),
                                 {0x49, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x03, 0x00},
                                 {0x01, 0x01, 0x07, 0x23, 0x3C},
                                 name});
    EXPECT_EQ(command.bytes, expected);
}

TEST(EscpCommandSpecK27Test, RequestsOfTheChangedReadsAreTheCommonOnes) {
    EXPECT_EQ(Spec().MediaInfo().GetRequest().BuildCommand().bytes,
              Join({Text("ex"), {0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x5D}}));
    // The base medium number goes in as kM2 and comes out as the last byte, 04h; the count 07h
    // covers the seven bytes after the count itself.
    auto defaults = Spec().DefaultMediaInfo();
    defaults.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0), 4);
    EXPECT_EQ(defaults.GetRequest().BuildCommand().bytes,
              Join({Text("ex"), {0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x36, 0x11, 0x04}}));
}

// ---- Replies.

Bytes MediaListReply(unsigned char countL, unsigned char countH, const Bytes& list) {
    // The count is sent low byte first and is given apart from the list, so a test can make the
    // two disagree.
    return Join({kH, Text("ex:"), {0x00, 0x00, 0x5D, countL, countH}, list, kT});
}

TEST(EscpCommandSpecK27Test, MediaListMatchesOnlyACountOfTen) {
    const Bytes list = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto ten = Spec().MediaInfo();
    ASSERT_EQ(ten.ParseReply(MediaListReply(0x0A, 0x00, list)), ReplyResult::OK);
    EXPECT_EQ(ten.GetMatchedReply()->GetObj<Bytes>(EscpArray(FieldName::kMediaReplyField, 0)),
              list);
    // The list keeps its ten bytes and the count alone changes: 32h 00h says 50, and 0Ah 01h says
    // 266, which shows that the high byte is compared too.
    for (const auto& [low, high] : {std::pair{0x32, 0x00}, std::pair{0x0A, 0x01}}) {
        auto other = Spec().MediaInfo();
        EXPECT_EQ(other.ParseReply(MediaListReply(low, high, list)), ReplyResult::FAILED)
            << low << " " << high;
    }
    auto refused = Spec().MediaInfo();
    EXPECT_EQ(refused.ParseReply(Join({kH, Text("ex:NA"), kT})), ReplyResult::NA);
}

Bytes Block(std::size_t n) {
    Bytes block(n);
    // Bytes run 1, 2, 3 and so on, so a block read from a shifted position would not compare
    // equal.
    for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<unsigned char>(i + 1);
    return block;
}

Bytes DefaultsReply(const Bytes& block) {
    // The count stays at 1Ch, 28, whatever the length of the block; the tests below vary the real
    // length against it.
    return Join({kH, Text("ex:"), {0x36, 0x02, 0x1C, 0x00}, block, kT});
}

TEST(EscpCommandSpecK27Test, DefaultMediaBlockIsTwentyEightBytesOrTwentySixAndTheEnd) {
    auto whole = Spec().DefaultMediaInfo();
    ASSERT_EQ(whole.ParseReply(DefaultsReply(Block(28))), ReplyResult::OK);
    EXPECT_EQ(whole.GetMatchedReply()->GetObj<Bytes>(EscpArray(FieldName::kReplyField, 0)),
              Block(28));
    EXPECT_EQ(whole.GetMatchedReply()->GetObj<unsigned char>(Byte(FieldName::kM2, 0)), 0x02);

    // With 26 block bytes the two end bytes fill the 28-byte field, so the matched field is the
    // block followed by kT. Code that decodes this field must expect those end bytes in it.
    auto shorter = Spec().DefaultMediaInfo();
    ASSERT_EQ(shorter.ParseReply(DefaultsReply(Block(26))), ReplyResult::OK);
    EXPECT_EQ(shorter.GetMatchedReply()->GetObj<Bytes>(EscpArray(FieldName::kReplyField, 0)),
              Join({Block(26), kT}));

    // A length between the two accepted ones fails as well: 27 bytes and the end make 29, which is
    // neither the 28 of the short form nor the 30 of the whole one.
    for (std::size_t n : {0u, 10u, 25u, 27u, 30u}) {
        auto wrong = Spec().DefaultMediaInfo();
        EXPECT_EQ(wrong.ParseReply(DefaultsReply(Block(n))), ReplyResult::FAILED) << n;
    }
}

TEST(EscpCommandSpecK27Test, DefaultMediaRefusalsAreNeverTheAnswer) {
    // This refusal has 02h 00h where an answer has 1Ch 00h, followed by "NA". It must come back as
    // NA, not as a block that failed to match.
    auto header = Spec().DefaultMediaInfo();
    EXPECT_EQ(header.ParseReply(Join({kH, Text("ex:"), {0x36, 0x11, 0x02, 0x00}, Text("NA"), kT})),
              ReplyResult::NA);
    // The same refusal is recognised without kH and without the 36h header.
    auto bare = Spec().DefaultMediaInfo();
    EXPECT_EQ(bare.ParseReply(Join({Text("ex:NA"), kT})), ReplyResult::NA);
}

}  // namespace
}  // namespace ESCP
