/*
 * Checks what a family can change in the status update: the place of the ink slot query, an extra
 * query, the form of parse-failure lines and added members of the status JSON. SetUp swaps in the
 * test family's sequence, and Run passes the stored status and a fresh reply through
 * UpdatePrinterStatus. One test installs the program family's sequence instead, to show the common
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "PrinterLib/VerrinSequence.h"
#include "messaging/JsonKeyConstants.h"
#include "tests/PrinterLib/ProgramFamily.h"
#include "tests/PrinterLib/StatusTestFamily.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"
#include "tests/PrinterLib/TestFamily.h"

namespace PrinterLib {
namespace {

using simtest::StatusUpdatePrinter;
using Names = std::vector<std::string>;

// The simulated printer run by the test family's sequence: its update
// order, its extra query and its parse-failure lines.
class StatusUpdateHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        p.printer.sequence = statustest::StatusFamily().NewSequence();
        p.StoreCurrentStatus();
        // Comes last, so that Exchanges lists only what the test's own update asked.
        p.Forget();
    }

    // One UpdatePrinterStatus into a reply of the family.
    boost::shared_ptr<StatusReply> Run() {
        const boost::shared_ptr<StatusReply> reply = statustest::StatusFamily().NewStatusReply();
        // The stored reply goes in as the constant previous status, from which values can be
        // carried over; the results land in the new reply.
        p.printer.sequence->UpdatePrinterStatus(*p.printer.io, p.printer.info, *p.printer.spec,
                                                *p.Stored(), *reply);
        return reply;
    }

    StatusUpdatePrinter p;
};

TEST_F(StatusUpdateHooksTest, InkSlotsAfterTheErrorDetailsThenTheExtraQuery) {
    p.Script(R"([{"errors": [7], "ink_slots": [1, 0, 1, 1]}])");
    const auto reply = Run();
    // The "longterm" entry comes from HookSequence, whose extra status query reads the long-term
    // counters.
    EXPECT_EQ(p.Exchanges(), (Names{"status", "errors", "ink", "longterm"}));
    EXPECT_EQ(reply->GetErrorCodes(), std::vector<int>{7});
    EXPECT_EQ(reply->GetInkSlotStates(), (std::vector<int>{1, 0, 1, 1}));
}

TEST_F(StatusUpdateHooksTest, CommonOrderPutsTheInkSlotsBeforeTheMediaStep) {
    // Replaces the sequence from SetUp; the reply below is made by the same family, so Run cannot
    // be used here.
    p.printer.sequence =
        VerrinSequence::Create(testutil::ProgramFamily(), testutil::TestFamily::kModel);
    p.Script(R"([{"errors": [7], "ink_slots": [1, 0]}])");
    const boost::shared_ptr<StatusReply> reply = testutil::ProgramFamily().NewStatusReply();
    p.printer.sequence->UpdatePrinterStatus(*p.printer.io, p.printer.info, *p.printer.spec,
                                            *p.Stored(), *reply);
    // No "longterm" here, since this sequence has no extra query.
    EXPECT_EQ(p.Exchanges(), (Names{"status", "ink", "errors"}));
}

TEST_F(StatusUpdateHooksTest, ParseFailuresAreLoggedByTheirResultOnly) {
    // A null makes the simulator refuse the ink slot query, which is a parse failure rather than a
    // transport error.
    p.Script(R"([{"ink_slots": null}])");
    const auto reply = Run();
    EXPECT_TRUE(p.printer.log.Has("GetInkSlotState", "Parse error ReplyResult NA"))
        << p.printer.log.Text();
    // The carried states: those of the stored reply, which has none.
    EXPECT_EQ(reply->GetInkSlotStates(), p.Stored()->GetInkSlotStates());
}

TEST_F(StatusUpdateHooksTest, StatusJsonHooks) {
    p.Script(R"([{}])");
    const auto reply = Run();
    picojson::object out;
    ASSERT_EQ(p.printer.sequence->MakeStatusJson(*reply, out), PIOErr::OK);
    const picojson::object& info = out[JsonKey::printerInfo].get<picojson::object>();
    // The usual member is still present, so the hook adds to the printer information and does not
    // replace it.
    EXPECT_EQ(info.count(JsonKey::PWEnabled), 1u);
    // Fatal, because at() below would throw on a missing key.
    ASSERT_EQ(info.count("extraBank"), 1u);
    EXPECT_EQ(info.at("extraBank").get<double>(), reply->GetCurrentBank());
}

}  // namespace
}  // namespace PrinterLib
