/*
 * Checks when an update cycle reads the media list and how media parameters reach the stored
 * status. Each test starts from a stored status with a cleared exchange record, scripts the
 * printer or edits its info, runs Update, and then looks at the order of exchanges or at the
 * stored status.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "messaging/JsonKeyConstants.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"

namespace PrinterLib {
namespace {

using simtest::StatusUpdatePrinter;
using Names = std::vector<std::string>;

// JSON numbers are doubles in picojson, so the time is converted before it is stored in the info.
double Now() { return static_cast<double>(std::time(nullptr)); }

class StatusUpdateMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        p.StoreCurrentStatus();
        // Drops the exchanges recorded so far, so that the tests see only those of their own
        // Update calls.
        p.Forget();
    }

    StatusUpdatePrinter p;
};

TEST_F(StatusUpdateMediaTest, MediaAreRefreshedAfterTheErrorsAndBeforeTheLongTermCounters) {
    p.Update();
    EXPECT_EQ(p.Exchanges(true), (Names{"status", "ink", "errors", "media", "longterm"}));
}

TEST_F(StatusUpdateMediaTest, PrintingPrinterReadsTheMediaListOnlyWhileNoneIsKept) {
    p.Script(R"([{"status": 2, "job": "poster"}])");
    // A long-term date of now keeps the counters from being due, so "longterm" is missing from the
    // lists below.
    p.printer.info.SetValue(JsonKey::longterminfo_date, Now());
    p.Update();
    EXPECT_EQ(p.Exchanges(true), (Names{"status", "ink", "errors", "media"}));

    p.printer.info.SetValue(JsonKey::media_changed_info, picojson::array(50, picojson::value(0.0)));
    p.Forget();
    EXPECT_EQ(p.Update().interval, 3);
    EXPECT_EQ(p.Exchanges(true), (Names{"status", "ink", "errors"}));

    // Without a job the list is read whatever is kept.
    p.Script(R"([{}])");
    p.Forget();
    p.Update();
    EXPECT_EQ(p.Exchanges(true), (Names{"status", "ink", "errors", "media"}));
}

TEST_F(StatusUpdateMediaTest, NewBankTakesItsCachedMediaParametersAndKeepsThemAfterwards) {
    picojson::object banner = {{"MediaName", picojson::value("Banner")},
                               {"No", picojson::value(3.0)}};
    // The cache is keyed by the bank number as text, so "3" is found for bank 3.
    p.printer.info.SetValue(JsonKey::mediaParam, picojson::object{{"3", picojson::value(banner)}});
    p.Script(R"([{"bank": 3}])");
    p.Update();
    EXPECT_EQ(p.Stored()->GetMechaParam(), picojson::value(banner));

    // The same bank again, with the cache emptied: the parameters carry over.
    p.printer.info.SetValue(JsonKey::mediaParam, picojson::object());
    // Changing the slots gives the second update something new to store. The slot check then
    // proves that the parameters were carried into a new status.
    p.Change(R"({"ink_slots": [1]})");
    p.Update();
    EXPECT_EQ(p.Stored()->GetInkSlotStates(), (std::vector<int>{1}));
    EXPECT_EQ(p.Stored()->GetMechaParam(), picojson::value(banner));
}

}  // namespace
}  // namespace PrinterLib
