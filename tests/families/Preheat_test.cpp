// The heater preheat of each family against a simulated printer of that
// family: the stored status it asks for, whether the command goes out, and
// what each answer of the printer makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "families/h41/ModelNames.h"
#include "families/k27/ModelNames.h"
#include "families/k47/ModelNames.h"
#include "families/k58/ModelNames.h"
#include "support/Base64.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/families/FamilyInUse.h"
#include "tests/families/h41/H41Family.h"
#include "tests/families/k27/K27Family.h"
#include "tests/families/k47/K47Family.h"
#include "tests/families/k58/K58Family.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kPreheat = {'e', 'x', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x39, 0x00};

std::string Base64(const Bytes& bytes) { return Base64Encode(bytes, 0, nullptr, false); }

// What a matching preheat logs of a refusal and of a reply of no known form.
const std::string kRefusedLine = "Parse error ReplyResult NA. Request: " + Base64(kPreheat) +
                                 " Reply: " + Base64(simtest::Bytes("@BDC PS\r\nex:NA;\x0c"));
const std::string kGarbageLine =
    "Parse error ReplyResult FAILED. Request: " + Base64(kPreheat) + " Reply: eno";

enum class Stored { Idle, Printing, None };

struct PreheatCase {
    Stored status;
    const char* answer;  // the simulator's answer to the preheat
    PIOErr expected;
    bool sent;  // the preheat reached the printer
    // A line PreheatHeater logs for this case; empty: the log is not read.
    std::string line;
};

struct FamilyPreheat {
    const char* name;
    const Family& (*family)();
    std::string model;
    std::vector<std::string> modules;  // of the simulator
    const char* answerCommand;         // sets the printer's answer; null: none
    std::vector<PreheatCase> cases;
};

void PrintTo(const FamilyPreheat& f, std::ostream* os) { *os << f.name; }

class PreheatTest : public ::testing::TestWithParam<FamilyPreheat> {
protected:
    void Store(Stored status) {
        if (status == Stored::None) {
            printer.info.SetStatusReply(nullptr);
        } else {
            printer.StoreStatus(
                simtest::StatusBlock(status == Stored::Idle ? simtest::kIdle : simtest::kPrinting));
        }
    }
    void Answer(const char* answer) {
        if (GetParam().answerCommand != nullptr) {
            printer.sim.Command(std::string(R"({"cmd":")") + GetParam().answerCommand +
                                R"(","command":"preheat","answer":")" + answer + "\"}");
        }
        printer.sim.Command(R"({"cmd":"clear"})");
    }
    PIOErr Preheat() {
        return printer.sequence->PreheatHeater(*printer.io, printer.info, *printer.spec, {});
    }

    testutil::FamilyInUse family{GetParam().family()};
    simtest::SimulatedPrinter printer{GetParam().modules, GetParam().model};
};

TEST_P(PreheatTest, CodeAndCommandForEachStatusAndAnswer) {
    for (const PreheatCase& c : GetParam().cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.status == Stored::Idle       ? " idle"
                                              : c.status == Stored::Printing ? " printing"
                                                                             : " no status"));
        Store(c.status);
        Answer(c.answer);
        const std::size_t logged = printer.log.MessagesOf("PreheatHeater").size();
        EXPECT_EQ(Preheat(), c.expected);
        EXPECT_EQ(printer.D4Commands(),
                  c.sent ? std::vector<Bytes>{kPreheat} : std::vector<Bytes>{});
        if (!c.line.empty()) {
            const std::vector<std::string> all = printer.log.MessagesOf("PreheatHeater");
            const std::vector<std::string> lines(all.begin() + logged, all.end());
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
                << c.line << " not in " << ::testing::PrintToString(lines);
        }
    }
}

const FamilyPreheat kPreheats[] = {
    // Whatever the status; only "ex:OK" is success, and each other answer
    // is logged with both sides.
    {"K47",
     testutil::K47Family,
     ModelNameK47,
     {"k47_ops"},
     "k47_answer",
     {
         {Stored::Printing, "ok", PIOErr::OK, true, ""},
         {Stored::Printing, "na", PIOErr::InvalidFormat, true, kRefusedLine},
         {Stored::Printing, "garbage", PIOErr::InvalidFormat, true, kGarbageLine},
         {Stored::Printing, "silent", PIOErr::BadCommand, true,
          "ex0039 error PIOErr::PrinterReply"},
     }},
    // No preheat in this family: nothing is sent, whatever the status.
    {"K27",
     testutil::K27Family,
     ModelNameK27,
     {"k27_printer"},
     nullptr,
     {
         {Stored::Idle, "ok", PIOErr::PrinterNotSupported, false, ""},
         {Stored::Printing, "ok", PIOErr::PrinterNotSupported, false, ""},
         {Stored::None, "ok", PIOErr::PrinterNotSupported, false, ""},
     }},
    // An idle printer only; the answer is matched as a write, "BUSY" too.
    {"K58",
     testutil::K58Family,
     ModelNameK58,
     {"k58_printer", "k58_ops"},
     "k58_answer",
     {
         {Stored::Idle, "ok", PIOErr::OK, true, ""},
         {Stored::Idle, "na", PIOErr::PrinterReply, true, ""},
         {Stored::Idle, "busy", PIOErr::PrinterBusy, true, ""},
         {Stored::Idle, "garbage", PIOErr::PrinterReply, true, ""},
         {Stored::Idle, "silent", PIOErr::PrinterReply, true, ""},
         {Stored::Printing, "ok", PIOErr::PrinterBusy, false, ""},
         {Stored::None, "ok", PIOErr::PrinterBusy, false, ""},
     }},
    // Whatever the status; matched as a write, "BUSY" too.
    {"H41",
     testutil::H41Family,
     ModelNameH41,
     {"h41_printer", "h41_ops"},
     "h41_answer",
     {
         {Stored::Printing, "ok", PIOErr::OK, true, ""},
         {Stored::Printing, "na", PIOErr::PrinterReply, true, kRefusedLine},
         {Stored::Printing, "garbage", PIOErr::PrinterReply, true, kGarbageLine},
         {Stored::Printing, "busy", PIOErr::PrinterBusy, true, ""},
         {Stored::Printing, "silent", PIOErr::PrinterReply, true, "error PIOErr::PrinterReply"},
     }},
};

INSTANTIATE_TEST_SUITE_P(Families, PreheatTest, ::testing::ValuesIn(kPreheats),
                         [](const ::testing::TestParamInfo<FamilyPreheat>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace PrinterLib
