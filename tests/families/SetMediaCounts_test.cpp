// A media-settings request whose backup data the backup write's count
// cannot hold, against a simulated printer of each family: a bad request
// with nothing sent, whatever banks come before it. The same check holds
// the parameter writes to their count.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "PrinterLib/BankMediaWrite.h"
#include "PrinterLib/VerrinSequence.h"
#include "families/h41/ModelNames.h"
#include "families/k27/ModelNames.h"
#include "families/k47/ModelNames.h"
#include "families/k58/ModelNames.h"
#include "support/Base64.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/families/AllFamilies.h"
#include "tests/families/FamilyInUse.h"
#include "tests/families/FullBank.h"

namespace PrinterLib {
namespace {

// The most backup bytes a backup write carries: its two-byte count less the
// eight bytes it counts before them.
constexpr std::size_t kBackupRoom = 0xFFFF - 8;
// The parameter write counts the same eight bytes, and where a media name
// closes it, the name item's head and its 60 bytes.
constexpr std::size_t kParameterRoom = 0xFFFF - 8;
constexpr std::size_t kNamedParameterRoom = kParameterRoom - 2 - 60;

struct CountedFamily {
    const char* name;
    const Family& (*family)();
    std::string model;
    std::vector<std::string> modules;  // of the simulator
    std::size_t parameterRoom;
};

void PrintTo(const CountedFamily& f, std::ostream* os) { *os << f.name; }

class SetMediaCountTest : public ::testing::TestWithParam<CountedFamily> {
protected:
    SetMediaCountTest() { printer.StoreStatus(simtest::StatusBlock(simtest::kIdle)); }

    picojson::value BankWithBackup(std::size_t bytes, bool reset = false) const {
        picojson::object bank = mediarows::FullBank(GetParam().family().Media(GetParam().model));
        bank["MediaTable"] = picojson::value(
            Base64Encode(std::vector<std::uint8_t>(bytes, 0xA5), 0, nullptr, false));
        if (reset) bank["reset"] = picojson::value(true);
        return picojson::value(bank);
    }
    PIOErr SetMedia(const picojson::object& request) {
        return printer.sequence->SetMedia(*printer.io, printer.info, *printer.spec, request);
    }

    testutil::FamilyInUse family{GetParam().family()};
    simtest::SimulatedPrinter printer{GetParam().modules, GetParam().model};
};

TEST_P(SetMediaCountTest, BackupTheCountCannotHoldSendsNothing) {
    struct Case {
        const char* name;
        picojson::object request;
    };
    const Case cases[] = {
        {"oneBank", {{"3", BankWithBackup(kBackupRoom + 1)}}},
        {"withReset", {{"3", BankWithBackup(kBackupRoom + 1, true)}}},
        {"afterAGoodBank", {{"2", BankWithBackup(3)}, {"3", BankWithBackup(kBackupRoom + 1)}}},
        {"farOver", {{"3", BankWithBackup(3 * kBackupRoom)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetMedia(c.request), PIOErr::BadArguments);
        EXPECT_TRUE(printer.D4Commands().empty());
    }
}

// The check stops exactly where the count does (the command of that size
// is more than a LAN printer's tunnel carries, so it is judged here).
TEST_P(SetMediaCountTest, BackupThatJustFitsPassesTheCheck) {
    const auto fits = [this](std::size_t bytes) {
        picojson::object request;
        request["3"] = BankWithBackup(bytes);
        std::vector<BankMediaWrite> writes;
        EXPECT_EQ(BankMediaWrite::Decode(request, GetParam().family().BankCount(),
                                         GetParam().family().Media(GetParam().model), writes),
                  PIOErr::OK);
        EXPECT_EQ(writes.size(), 1u);
        return writes.at(0).FitsCommands(printer.spec->WriteMediaParameter().GetRequest(),
                                         printer.spec->WriteMediaBackupData().GetRequest());
    };
    EXPECT_TRUE(fits(0));
    EXPECT_TRUE(fits(kBackupRoom));
    EXPECT_FALSE(fits(kBackupRoom + 1));
}

// A table's parameter items are few and at most 255 bytes each, so no
// request fills the parameter write's count; the check holds the write's
// items and each separate write against it all the same.
TEST_P(SetMediaCountTest, ParametersAndEachSeparateWriteAreCheckedAgainstTheirCount) {
    const std::size_t room = GetParam().parameterRoom;
    const auto fits = [this](std::size_t parameters, std::size_t separate) {
        BankMediaWrite write;
        write.bank = 3;
        write.parameters.assign(parameters, 0xA5);
        write.separate = {BankMediaWrite::Bytes(3, 0x01), BankMediaWrite::Bytes(separate, 0x5A)};
        return write.FitsCommands(printer.spec->WriteMediaParameter().GetRequest(),
                                  printer.spec->WriteMediaBackupData().GetRequest());
    };
    EXPECT_TRUE(fits(room, room));
    EXPECT_FALSE(fits(room + 1, 3));
    EXPECT_FALSE(fits(3, room + 1));
}

const CountedFamily kSimulatedFamilies[] = {
    {"K47", testutil::K47Family, ModelNameK47, {"k47_media"}, kParameterRoom},
    {"K27",
     testutil::K27Family,
     ModelNameK27,
     {"k27_printer", "k27_status", "k27_media"},
     kNamedParameterRoom},
    {"K58", testutil::K58Family, ModelNameK58, {"k58_printer", "k58_media"}, kNamedParameterRoom},
    {"H41",
     testutil::H41Family,
     ModelNameH41,
     {"h41_printer", "h41_status", "h41_media"},
     kNamedParameterRoom},
};

INSTANTIATE_TEST_SUITE_P(Families, SetMediaCountTest, ::testing::ValuesIn(kSimulatedFamilies),
                         [](const ::testing::TestParamInfo<CountedFamily>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace PrinterLib
