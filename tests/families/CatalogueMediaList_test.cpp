// Every family's catalogue against the family's bank count: the media list
// of the K27, K58 and H41 takes an answer only when it counts exactly the
// banks the family object gives; the K47 keeps the common list, which takes
// any count.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "escp/EscpCommandSpec.h"
#include "escp/FieldName.h"
#include "tests/escp/ReplyBytes.h"
#include "tests/families/h41/H41Family.h"
#include "tests/families/k27/K27Family.h"
#include "tests/families/k47/K47Family.h"
#include "tests/families/k58/K58Family.h"

namespace PrinterLib {
namespace {

using testutil::Bytes;
using testutil::Join;
using testutil::kH;
using testutil::kT;
using testutil::Text;

struct FamilyCase {
    const char* name;
    const Family& (*family)();
    // Low byte first: 0x0A, 0x00 is 10 banks and 0x32, 0x00 is 50.
    Bytes countBytes;  // the family's bank count as the answer gives it
    // True where only the family's own count matches; it picks the result the second test expects.
    bool countFixed;
};

std::ostream& operator<<(std::ostream& os, const FamilyCase& c) { return os << c.name; }

// The families are held as functions, so each family object is fetched inside a running test and
// not while this table is initialized.
const FamilyCase kCatalogues[] = {
    {"K27", testutil::K27Family, {0x0A, 0x00}, true},
    {"K58", testutil::K58Family, {0x32, 0x00}, true},
    {"H41", testutil::H41Family, {0x32, 0x00}, true},
    {"K47", testutil::K47Family, {0x32, 0x00}, false},
};

Bytes CountBytes(int count) {
    return {static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>(count >> 8)};
}

// Only the two count bytes differ from one reply to the next, so a changed result can come from
// the count alone.
Bytes MediaList(const Bytes& count) {
    return Join({kH, Text("ex:"), {0x00, 0x00, 0x5D}, count, {0x01, 0x00, 0x01}, kT});
}

ReplyResult Match(const Family& family, const Bytes& reply) {
    const std::unique_ptr<ESCP::EscpCommandSpec> spec = ESCP::EscpCommandSpec::Create(family, "");
    auto pack = spec->MediaInfo();
    return pack.ParseReply(reply);
}

class CatalogueMediaListTest : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(CatalogueMediaListTest, AnswerOfTheFamilysBankCountFits) {
    const Family& family = GetParam().family();
    // Ties BankCount() to the literal bytes of the table; the reply below is built from
    // BankCount() itself and would follow a wrong number unnoticed.
    ASSERT_EQ(CountBytes(family.BankCount()), GetParam().countBytes);
    const std::unique_ptr<ESCP::EscpCommandSpec> spec = ESCP::EscpCommandSpec::Create(family, "");
    auto pack = spec->MediaInfo();
    ASSERT_EQ(pack.ParseReply(MediaList(CountBytes(family.BankCount()))), ReplyResult::OK);
    // The three bytes after the count come back as element 0 of the media field, without the count
    // or the frame around them.
    EXPECT_EQ(pack.GetMatchedReply()->GetObj<Bytes>(
                  ESCP::EscpArray(ESCP::FieldName::kMediaReplyField, 0)),
              Bytes({0x01, 0x00, 0x01}));
}

TEST_P(CatalogueMediaListTest, AnswerOfAnyOtherCountFitsOnlyTheCommonList) {
    const Family& family = GetParam().family();
    const int banks = family.BankCount();
    const ReplyResult expected = GetParam().countFixed ? ReplyResult::FAILED : ReplyResult::OK;
    // 10 and 50 are the counts in the table above, so a family is also offered another family's
    // count. Adding 0x100 changes only the high byte: 10 banks become 266, sent as 0x0A, 0x01,
    // which a comparison of the low byte alone would accept.
    for (const int other : {0, 10, 50, banks - 1, banks + 1, banks + 0x100}) {
        // Each family has 10 or 50 banks, so one entry of the list is its own count.
        if (other == banks) continue;
        EXPECT_EQ(Match(family, MediaList(CountBytes(other))), expected) << other;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CatalogueMediaListTest, ::testing::ValuesIn(kCatalogues),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace PrinterLib
