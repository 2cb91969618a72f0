// The base catalogue as every family finds it: the entries only other
// families have are programming errors when asked for, and a family removes
// an entry it does not have in one line.
#include "escp/EscpCommandSpec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/escp/ExpectImplementationError.h"

namespace ESCP {
namespace {

class BaseCatalogue : public EscpCommandSpec {};

// A family without the preheat command.
class NoPreheatCatalogue : public EscpCommandSpec {
public:
    EscpPack<D4Define> Preheat() const override { NoSuchCommand(__func__); }
};

struct AbsentCase {
    const char* entry;
    std::function<void(const EscpCommandSpec&)> call;
};

std::ostream& operator<<(std::ostream& os, const AbsentCase& c) { return os << c.entry; }

#define CALL(entry) #entry, [](const EscpCommandSpec& spec) { spec.entry(); }

const AbsentCase kOtherFamiliesEntries[] = {
    {CALL(RemoteSV)},
    {CALL(CleanHeadExtended)},
    {CALL(CopyMediaAdjustment)},
    {CALL(GetDefaultMediaParametersK63)},
    {CALL(QueryWarningInformation)},
    {CALL(QueryInkCartridgeInfo)},
};

class AbsentEntryTest : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(AbsentEntryTest, BaseFormIsAProgrammingErrorNamingTheEntry) {
    const BaseCatalogue spec;
    testutil::ExpectImplementationError([&] { GetParam().call(spec); },
                                        "Printer command not in this family", GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(OtherFamilies, AbsentEntryTest, ::testing::ValuesIn(kOtherFamiliesEntries),
                         [](const auto& info) { return std::string(info.param.entry); });

TEST(AbsentEntryTest, FamilyRemovesOneEntryAndKeepsTheOthers) {
    const NoPreheatCatalogue family;
    const EscpCommandSpec& spec = family;
    testutil::ExpectImplementationError([&] { spec.Preheat(); },
                                        "Printer command not in this family", "Preheat");
    const BaseCatalogue base;
    EXPECT_EQ(spec.InitializeMedia().GetRequest().BuildCommand().bytes,
              base.InitializeMedia().GetRequest().BuildCommand().bytes);
}

}  // namespace
}  // namespace ESCP
