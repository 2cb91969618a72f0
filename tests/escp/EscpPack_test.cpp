/*
 * Exercises a pack that joins one command definition with a list of reply forms. ParseReply tries
 * the forms in order, returns the result of the first that fits and remembers that form, which
 * GetResult and GetMatchedReply then report until the next parse. The tests cover that choice,
 * what remains after a failed or throwing parse, and how a copied or moved pack keeps its match.
 * The last test goes the other way and builds request bytes from the pack.
 */
#include "escp/EscpPack.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "escp/D4Define.h"
#include "tests/escp/ExpectImplementationError.h"
#include "tests/escp/ReplyBytes.h"

namespace ESCP {
namespace {

using testutil::Bytes;
using testutil::Join;
using testutil::kH;
using testutil::kT;
using testutil::Text;

using Pack = EscpPack<D4Define>;

// "ex:OK" T, OK; H "ex:NA" T, NA; "ex:NA" T, NA.
Pack ThreeFormPack() {
    return Pack(D4Define(0, "ex"), ReplyDefine(ReplyResult::OK, "ex:OK", ";\f"),
                ReplyDefine(ReplyResult::NA, "@BDC", " ", "PS", "\r\n", "ex:NA", ";\f"),
                ReplyDefine(ReplyResult::NA, "ex:NA", ";\f"));
}

// Two of the forms give NA, so the result alone does not tell which one matched; the index does.
struct PackCase {
    Bytes reply;
    ReplyResult result;
    int form;  // index of the matched form, -1 for none
};

class EscpPackTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(EscpPackTest, FirstFittingFormWins) {
    Pack pack = ThreeFormPack();
    EXPECT_EQ(pack.ParseReply(GetParam().reply), GetParam().result);
    EXPECT_EQ(pack.GetResult(), GetParam().result);
    const ReplyDefine* matched = pack.GetMatchedReply();
    if (GetParam().form < 0) {
        EXPECT_EQ(matched, nullptr);
    } else {
        // Comparing addresses shows that the match points into the pack's own list, not at a copy.
        EXPECT_EQ(matched, &pack.GetReplies()[GetParam().form]);
    }
}

// "ex:OK" fits without its terminator because it ends between two elements, while "ex:O" ends
// inside a literal and fails.
INSTANTIATE_TEST_SUITE_P(
    Table, EscpPackTest,
    ::testing::Values(PackCase{Join({Text("ex:OK"), kT}), ReplyResult::OK, 0},
                      PackCase{Join({kH, Text("ex:NA"), kT}), ReplyResult::NA, 1},
                      PackCase{Join({Text("ex:NA"), kT}), ReplyResult::NA, 2},
                      PackCase{Text("ex:OK"), ReplyResult::OK, 0},
                      PackCase{Text("ex:O"), ReplyResult::FAILED, -1},
                      PackCase{Join({Text("ex:OK"), kT, {1, 2}}), ReplyResult::OK, 0},
                      PackCase{{}, ReplyResult::FAILED, -1}));

// NOT_DEFINED is only returned by ParseReply; GetResult still gives FAILED, as there is no matched
// form.
TEST(EscpPackEdgeTest, NoFormsIsNotDefined) {
    Pack pack(D4Define(0, "ex"));
    EXPECT_TRUE(pack.GetReplies().empty());
    EXPECT_EQ(pack.GetMatchedReply(), nullptr);
    EXPECT_EQ(pack.ParseReply(Bytes{}), ReplyResult::NOT_DEFINED);
    EXPECT_EQ(pack.ParseReply(Text("ex:OK")), ReplyResult::NOT_DEFINED);
    EXPECT_EQ(pack.GetResult(), ReplyResult::FAILED);
}

TEST(EscpPackEdgeTest, FailedMatchForgetsTheEarlierOne) {
    Pack pack = ThreeFormPack();
    ASSERT_EQ(pack.ParseReply(Join({Text("ex:OK"), kT})), ReplyResult::OK);
    EXPECT_EQ(pack.ParseReply(Text("zz")), ReplyResult::FAILED);
    EXPECT_EQ(pack.GetMatchedReply(), nullptr);
}

// "ok" fits form 0, so the faulty form 1 is not tried. "no" gets past form 0 and reaches a
// variable array followed by another array, which throws and leaves the match untouched.
TEST(EscpPackEdgeTest, DefineErrorKeepsTheEarlierMatch) {
    Pack pack(D4Define(0), ReplyDefine(ReplyResult::OK, "ok"),
              ReplyDefine(ReplyResult::NA, EscpArray("a", 0), EscpArray("b", 1)));
    ASSERT_EQ(pack.ParseReply(Text("ok")), ReplyResult::OK);
    testutil::ExpectImplementationError([&] { pack.ParseReply(Text("no")); },
                                        "Printer command define error", "ParseElement");
    EXPECT_EQ(pack.GetMatchedReply(), &pack.GetReplies()[0]);
}

// A match taken over as a plain pointer would still refer to the source's forms, so it has to be
// tied to the new pack's list.
TEST(EscpPackEdgeTest, CopiesAndMovesAfterAMatchReferToTheirOwnForms) {
    Pack original(D4Define(0), ReplyDefine(ReplyResult::NA, "ex:NA"),
                  ReplyDefine(ReplyResult::OK, "v:", EscpArray("v", 0), ";\f"));
    ASSERT_EQ(original.ParseReply(Join({Text("v:"), {7}, kT})), ReplyResult::OK);

    Pack copy = original;
    ASSERT_NE(copy.GetMatchedReply(), nullptr);
    EXPECT_EQ(copy.GetMatchedReply(), &copy.GetReplies()[1]);
    EXPECT_EQ(copy.GetMatchedReply()->GetObj<Bytes>(EscpArray("v", 0)), Bytes{7});

    Pack moved = std::move(copy);
    EXPECT_EQ(moved.GetMatchedReply(), &moved.GetReplies()[1]);
    EXPECT_EQ(moved.GetResult(), ReplyResult::OK);

    // Matching the original again leaves the copies alone.
    ASSERT_EQ(original.ParseReply(Join({Text("v:"), {8}, kT})), ReplyResult::OK);
    EXPECT_EQ(moved.GetMatchedReply()->GetObj<Bytes>(EscpArray("v", 0)), Bytes{7});
}

TEST(EscpPackEdgeTest, ParsesTheBytesOfAReplyBuffer) {
    Pack pack = ThreeFormPack();
    EscpCommand buffer;
    buffer.bytes = Join({Text("ex:NA"), kT});
    EXPECT_EQ(pack.ParseReply(buffer), ReplyResult::NA);
}

TEST(EscpPackEdgeTest, RequestIsBuiltFromThePack) {
    Pack pack(D4Define(0, "ex", EscpValueElementBase<unsigned char>("m2", 0)));
    pack.GetRequest().SetObj<unsigned char>(EscpValueElementBase<unsigned char>("m2", 0), 9);
    // The definition's leading 0 does not appear in the bytes.
    EXPECT_EQ(pack.GetRequest().BuildCommand().bytes, Bytes({'e', 'x', 9}));
}

}  // namespace
}  // namespace ESCP
