#pragma once

// The decoding rules every family has in its own values (ink lists, tanks),
// as parameterised tests: a family's test folder instantiates them with its
// rules and rows (INSTANTIATE_TEST_SUITE_P(K47, InkStateTest, ...)).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "tests/PrinterLib/StatusReplyBlock.h"

namespace statustest {

inline std::vector<std::uint64_t> Words(const std::vector<PrinterLib::InkInfo>& inks) {
    std::vector<std::uint64_t> words;
    for (const PrinterLib::InkInfo& ink : inks) words.push_back(ink.state.word);
    return words;
}

// An ink record of the remain codes (record order) under a status code,
// error codes, warnings and ink slot states; the state words (and, when
// given, the remain values) in list order.
struct InkStateCase {
    const char* name;
    const PrinterLib::StatusRules* rules;
    int status;
    std::vector<int> errorCodes;
    Bytes warnings;
    std::vector<int> slots;
    std::vector<int> remains;
    std::vector<std::uint64_t> words;
    std::vector<int> listRemains = {};
};

class InkStateTest : public ::testing::TestWithParam<InkStateCase> {};

TEST_P(InkStateTest, StatesFromRemainCodesWarningsAndSlots) {
    const InkStateCase& c = GetParam();
    PrinterLib::StatusReply reply(*c.rules);
    std::vector<Rec> records = {{0x01, {static_cast<uint8_t>(c.status)}},
                                {0x0F, InkRecord(c.remains)}};
    if (!c.warnings.empty()) records.push_back({0x04, c.warnings});
    ASSERT_TRUE(Fill(reply, records));
    reply.SetErrorCodes(c.errorCodes);
    reply.SetInkSlotStates(c.slots);
    std::vector<PrinterLib::InkInfo> inks;
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    EXPECT_EQ(Words(inks), c.words);
    if (!c.listRemains.empty()) {
        std::vector<int> remains;
        for (const PrinterLib::InkInfo& ink : inks) remains.push_back(ink.GetRemain());
        EXPECT_EQ(remains, c.listRemains);
    }
}

// Record 0Dh with warnings and error codes; each tank's value and state.
struct TankCase {
    const char* name;
    const PrinterLib::StatusRules* rules;
    Bytes data;
    Bytes warnings;
    std::vector<int> errorCodes;
    PIOErr result;
    std::vector<std::uint64_t> words;
};

class TankTest : public ::testing::TestWithParam<TankCase> {};

TEST_P(TankTest, TanksFromValuesWarningsAndErrors) {
    const TankCase& c = GetParam();
    PrinterLib::StatusReply reply(*c.rules);
    ASSERT_TRUE(Fill(reply, {{0x0D, c.data}, {0x04, c.warnings}}));
    reply.SetErrorCodes(c.errorCodes);
    std::vector<PrinterLib::LevelInfo> tanks = {PrinterLib::LevelInfo{}};  // an old list goes
    EXPECT_EQ(reply.GetTankInfo(tanks), c.result);
    ASSERT_EQ(tanks.size(), c.data.size());
    for (size_t i = 0; i < tanks.size(); ++i) {
        EXPECT_EQ(tanks[i].value, c.data[i]);
        EXPECT_EQ(tanks[i].state.word, c.words[i]) << "tank " << i;
    }
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

}  // namespace statustest
