// Every family's ink entries against their length: the count is the length,
// the size byte included, divided by the entry size, and a last counted
// entry that ends past the bytes makes the list unusable. Each family is
// asked through its own status reply: record 0Fh for the K47, K27 and K58,
// the ink-cartridge information for the H41; and the failed heater read
// that leaves the caller's list alone, the same in every family.
#include <gtest/gtest.h>

#include <array>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "families/h41/StatusReplyH41.h"
#include "families/k58/StatusReplyK58.h"
#include "tests/PrinterLib/StatusReplyBlock.h"
#include "tests/families/AllFamilies.h"

namespace PrinterLib {
namespace {

using statustest::Bytes;
using statustest::Fill;

// The values of entry j of entry size s: j, 0x10 + j, 50, 70, 5, 6, those
// past the entry's size 0.
std::array<int, InkInfo::kValueCount> EntryValues(int j, int s) {
    std::array<int, InkInfo::kValueCount> values = {j, 0x10 + j, 50, 70, 5, 6};
    for (int k = s; k < InkInfo::kValueCount; ++k) values[k] = 0;
    return values;
}

// Bytes of entry size s and length len: the size byte, the whole entries
// that fit, and 0xEE in the bytes past the last of them.
Bytes Entries(std::uint8_t s, std::size_t len) {
    Bytes bytes(len, 0xEE);
    bytes[0] = s;
    for (std::size_t j = 0; 1 + (j + 1) * s <= len; ++j) {
        const auto values = EntryValues(static_cast<int>(j), s);
        for (std::size_t k = 0; k < s; ++k)
            bytes[1 + j * s + k] = static_cast<std::uint8_t>(values[k]);
    }
    return bytes;
}

// An entry left with every value 0.
constexpr int kZeroed = -1;

std::vector<int> InOrder(int n) {
    std::vector<int> entries;
    for (int j = 0; j < n; ++j) entries.push_back(j);
    return entries;
}

std::vector<int> Zeros(int n) { return std::vector<int>(static_cast<std::size_t>(n), kZeroed); }

// The K58 list holds the ink records 7, 5, 3, 1, 6, 4, 2, 0.
const std::vector<int> kK58Order = {7, 5, 3, 1, 6, 4, 2, 0};

struct LengthCase {
    const char* name;
    const Family& family;
    std::uint8_t entrySize;
    std::size_t length;  // the size byte included
    PIOErr result;
    // For each list entry, in list order, the entry of the bytes it holds,
    // or kZeroed.
    std::vector<int> entries;
};

class InkRecordLengthTest : public ::testing::TestWithParam<LengthCase> {};

// The family's own count of the entries, where it has one.
std::optional<int> OwnCount(const StatusReply& reply) {
    if (const auto* k58 = dynamic_cast<const StatusReplyK58*>(&reply)) {
        return k58->GetInkSlotCount();
    }
    if (const auto* h41 = dynamic_cast<const StatusReplyH41*>(&reply)) {
        return h41->GetInkCartridgeCount();
    }
    return std::nullopt;
}

TEST_P(InkRecordLengthTest, CountIsTheLengthOverTheEntrySize) {
    const LengthCase& c = GetParam();
    const Bytes bytes = Entries(c.entrySize, c.length);
    const boost::shared_ptr<StatusReply> reply = c.family.NewStatusReply();
    auto* h41 = dynamic_cast<StatusReplyH41*>(reply.get());
    if (h41 != nullptr) {
        ASSERT_TRUE(Fill(*reply, {{0x01, {4}}}));
        h41->SetInkCartridgeInfo(bytes.data(), bytes.size());
    } else {
        // A record after the ink record: a read past it would find its bytes.
        ASSERT_TRUE(Fill(*reply, {{0x01, {4}}, {0x0F, bytes}, {0x13, {0x2A}}}));
    }

    std::vector<InkInfo> inks;
    EXPECT_EQ(reply->GetInkInfo(inks), c.result);
    ASSERT_EQ(inks.size(), c.entries.size());
    for (std::size_t i = 0; i < inks.size(); ++i) {
        const auto expected = c.entries[i] == kZeroed ? std::array<int, InkInfo::kValueCount>{}
                                                      : EntryValues(c.entries[i], c.entrySize);
        EXPECT_EQ(inks[i].values, expected) << "list entry " << i;
        if (c.result != PIOErr::OK) {
            EXPECT_EQ(inks[i].state.word, 0u) << "list entry " << i;
        }
    }
    if (const std::optional<int> own = OwnCount(*reply)) {
        EXPECT_EQ(*own, static_cast<int>(c.entries.size()));
    }
}

using testutil::H41;
using testutil::K27;
using testutil::K47;
using testutil::K58;

// For n entries of size s: n·s + 1 bytes; n·s + 1 and up to s - 2 bytes
// more, which make no entry; and n·s bytes, whose last entry ends one byte
// past.
INSTANTIATE_TEST_SUITE_P(
    Families, InkRecordLengthTest,
    ::testing::ValuesIn(std::vector<LengthCase>{
        // K47: 6, 8 or 12 inks; a refused count keeps the values.
        {"K47_six", K47, 4, 25, PIOErr::OK, InOrder(6)},
        {"K47_sixAndTwoBytes", K47, 4, 27, PIOErr::OK, InOrder(6)},
        {"K47_sixLastEndsPast", K47, 4, 24, PIOErr::PrinterReply, Zeros(6)},
        {"K47_eight", K47, 4, 33, PIOErr::OK, InOrder(8)},
        {"K47_twelve", K47, 4, 49, PIOErr::OK, InOrder(12)},
        {"K47_twelveAndTwoBytes", K47, 4, 51, PIOErr::OK, InOrder(12)},
        {"K47_twelveLastEndsPast", K47, 4, 48, PIOErr::PrinterReply, Zeros(12)},
        {"K47_seven", K47, 4, 29, PIOErr::PrinterReply, InOrder(7)},
        {"K47_sevenLastEndsPast", K47, 4, 28, PIOErr::PrinterReply, Zeros(7)},
        {"K47_five", K47, 4, 21, PIOErr::PrinterReply, InOrder(5)},
        {"K47_oneLastEndsPast", K47, 4, 4, PIOErr::PrinterReply, Zeros(1)},
        {"K47_sizeOnly", K47, 4, 1, PIOErr::PrinterReply, {}},
        {"K47_entrySizeSix", K47, 6, 37, PIOErr::OK, InOrder(6)},
        {"K47_entrySizeSixLastEndsPast", K47, 6, 36, PIOErr::PrinterReply, Zeros(6)},

        // K27: 4 or 6 inks; 28 bytes of size 4 are seven inks, not six.
        {"K27_four", K27, 4, 17, PIOErr::OK, InOrder(4)},
        {"K27_fourAndTwoBytes", K27, 4, 19, PIOErr::OK, InOrder(4)},
        {"K27_fourLastEndsPast", K27, 4, 16, PIOErr::PrinterReply, Zeros(4)},
        {"K27_six", K27, 4, 25, PIOErr::OK, InOrder(6)},
        {"K27_sixAndTwoBytes", K27, 4, 27, PIOErr::OK, InOrder(6)},
        {"K27_sixLastEndsPast", K27, 4, 24, PIOErr::PrinterReply, Zeros(6)},
        {"K27_sevenLastEndsPast", K27, 4, 28, PIOErr::PrinterReply, Zeros(7)},
        {"K27_five", K27, 4, 21, PIOErr::PrinterReply, InOrder(5)},
        {"K27_eight", K27, 4, 33, PIOErr::PrinterReply, InOrder(8)},
        {"K27_sizeOnly", K27, 4, 1, PIOErr::PrinterReply, {}},
        {"K27_entrySizeSix", K27, 6, 37, PIOErr::OK, InOrder(6)},
        {"K27_entrySizeSixAndFourBytes", K27, 6, 41, PIOErr::OK, InOrder(6)},
        {"K27_entrySizeSixLastEndsPast", K27, 6, 36, PIOErr::PrinterReply, Zeros(6)},

        // K58: eight inks in the family's order; a refused count stays zero.
        {"K58_eight", K58, 4, 33, PIOErr::OK, kK58Order},
        {"K58_eightAndTwoBytes", K58, 4, 35, PIOErr::OK, kK58Order},
        {"K58_eightLastEndsPast", K58, 4, 32, PIOErr::PrinterReply, Zeros(8)},
        {"K58_six", K58, 4, 25, PIOErr::PrinterReply, Zeros(6)},
        {"K58_seven", K58, 4, 29, PIOErr::PrinterReply, Zeros(7)},
        {"K58_twelve", K58, 4, 49, PIOErr::PrinterReply, Zeros(12)},
        {"K58_sizeOnly", K58, 4, 1, PIOErr::PrinterReply, {}},
        {"K58_entrySizeSix", K58, 6, 49, PIOErr::OK, kK58Order},
        {"K58_entrySizeSixAndFourBytes", K58, 6, 53, PIOErr::OK, kK58Order},
        {"K58_entrySizeSixLastEndsPast", K58, 6, 48, PIOErr::PrinterReply, Zeros(8)},
        {"K58_sixOfSizeSix", K58, 6, 37, PIOErr::PrinterReply, Zeros(6)},

        // H41: six cartridges; a refused count stays zero.
        {"H41_six", H41, 4, 25, PIOErr::OK, InOrder(6)},
        {"H41_sixAndTwoBytes", H41, 4, 27, PIOErr::OK, InOrder(6)},
        {"H41_sixLastEndsPast", H41, 4, 24, PIOErr::PrinterReply, Zeros(6)},
        {"H41_sevenLastEndsPast", H41, 4, 28, PIOErr::PrinterReply, Zeros(7)},
        {"H41_five", H41, 4, 21, PIOErr::PrinterReply, Zeros(5)},
        {"H41_sizeOnly", H41, 4, 1, PIOErr::PrinterReply, {}},
        {"H41_entrySizeOneSevenBytes", H41, 1, 7, PIOErr::PrinterReply, Zeros(7)},
        {"H41_entrySizeOneLastEndsPast", H41, 1, 6, PIOErr::PrinterReply, Zeros(6)},
        {"H41_entrySizeSix", H41, 6, 37, PIOErr::OK, InOrder(6)},
        {"H41_entrySizeSixLastEndsPast", H41, 6, 36, PIOErr::PrinterReply, Zeros(6)},
    }),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// A failed heater read leaves the caller's list as it was, in every family
// (the K27 reads no heater at all).
TEST(HeaterReadTest, FailureLeavesTheListAlone) {
    struct Source {
        const char* name;
        std::vector<statustest::Rec> records;  // empty: no body
    };
    const Source sources[] = {
        {"no body", {}},
        {"no heater record", {{0x01, {4}}}},
        {"nine data bytes", {{0x01, {4}}, {0x2E, Bytes(9, 1)}}},
    };
    for (const Family* family : {&K47, &K27, &K58, &H41}) {
        for (const Source& source : sources) {
            SCOPED_TRACE(family->Code() + ": " + source.name);
            const boost::shared_ptr<StatusReply> reply = family->NewStatusReply();
            if (!source.records.empty()) {
                ASSERT_TRUE(Fill(*reply, source.records));
            }
            int unit = 9;
            std::vector<HeaterInfo> heaters = {HeaterInfo{40, 38, HeaterInfo::Transit}};
            EXPECT_EQ(reply->GetHeaterInfo(unit, heaters), PIOErr::PrinterReply);
            EXPECT_EQ(unit, 0);
            ASSERT_EQ(heaters.size(), 1u);
            EXPECT_EQ(heaters[0].settingTemp, 40);
            EXPECT_EQ(heaters[0].currentTemp, 38);
            EXPECT_EQ(heaters[0].state, HeaterInfo::Transit);
        }
    }
    // The K27 family has no heater, so even a whole record is not read.
    const boost::shared_ptr<StatusReply> k27 = K27.NewStatusReply();
    ASSERT_TRUE(Fill(*k27, {{0x2E, {1, 0, 0, 0, 0, 0, 0, 40, 38, 1}}}));
    int unit = 9;
    std::vector<HeaterInfo> heaters(2);
    EXPECT_EQ(k27->GetHeaterInfo(unit, heaters), PIOErr::PrinterReply);
    EXPECT_EQ(heaters.size(), 2u);
}

}  // namespace
}  // namespace PrinterLib
