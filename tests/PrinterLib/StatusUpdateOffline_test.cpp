/*
 * Checks how SetOffline replaces the stored status by an offline copy without any exchange with
 * the printer. The call reports through the interval and status arguments, which the fixture fills
 * with marker values so that a call that changes nothing can be told from one that writes.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"

namespace PrinterLib {
namespace {

using simtest::StatusUpdatePrinter;

class SetOfflineTest : public ::testing::Test {
protected:
    PIOErr SetOffline() {
        return p.printer.sequence->SetOffline(*p.printer.io, p.printer.info, interval, status);
    }
    std::vector<std::uint8_t> Body(const StatusReply& r) const {
        return std::vector<std::uint8_t>(r.GetBody(), r.GetBody() + r.GetBodySize());
    }

    StatusUpdatePrinter p;
    // Not an interval that SetOffline gives here, which is 20 when the status is replaced.
    int interval = -1;
    picojson::object status = {{"untouched", picojson::value(true)}};
};

TEST_F(SetOfflineTest, OnlineStatusBecomesAnOfflineCopyWithoutAskingThePrinter) {
    p.StoreCurrentStatus();
    // Holding the old reply keeps it alive, so the pointer comparison below reliably tells a new
    // object from the old one.
    const auto old = p.Stored();
    p.Forget();
    EXPECT_EQ(SetOffline(), PIOErr::OK);
    ASSERT_NE(p.Stored(), old);
    EXPECT_EQ(p.Stored()->GetStatusText(), "Offline");
    EXPECT_FALSE(p.Stored()->IsOnline());
    EXPECT_FALSE(p.Stored()->IsOfflineBusy());
    // Only the status changes; the body bytes are carried into the copy.
    EXPECT_EQ(Body(*p.Stored()), Body(*old));
    EXPECT_EQ(status.at("status").to_str(), "Offline");
    EXPECT_EQ(status.at("statusRaw").get<double>(), STATUS_CODE_Offline);
    EXPECT_EQ(interval, 20);
    EXPECT_TRUE(p.Exchanges().empty());
}

TEST_F(SetOfflineTest, BusyStatusIsReplacedToo) {
    p.StoreCurrentStatus();
    auto busy = boost::make_shared<StatusReply>();
    // Same contents under the busy code, which makes the reply count as offline and busy.
    busy->SetAsCopy(*p.Stored(), STATUS_CODE_Busy);
    ASSERT_TRUE(busy->IsOfflineBusy());
    p.printer.info.SetStatusReply(busy);

    EXPECT_EQ(SetOffline(), PIOErr::OK);
    ASSERT_NE(p.Stored(), busy);
    // This I/O layer never reports a busy printer, so the copy is offline.
    EXPECT_EQ(p.Stored()->GetStatusText(), "Offline");
    EXPECT_FALSE(p.Stored()->IsOfflineBusy());
    EXPECT_EQ(interval, 20);
}

TEST_F(SetOfflineTest, OfflineStatusStaysAsItIs) {
    p.StoreCurrentStatus();
    EXPECT_EQ(SetOffline(), PIOErr::OK);
    const auto offline = p.Stored();
    // The first call wrote both outputs, so the markers are set again before the call under test.
    interval = -1;
    status = {{"untouched", picojson::value(true)}};

    EXPECT_EQ(SetOffline(), PIOErr::OK);
    // The same pointer, not just equal contents: an already offline status is not copied again.
    EXPECT_EQ(p.Stored(), offline);
    EXPECT_EQ(interval, -1);
    EXPECT_EQ(status, (picojson::object{{"untouched", picojson::value(true)}}));
}

TEST_F(SetOfflineTest, NoStoredStatusChangesNothing) {
    p.printer.info.SetStatusReply(nullptr);
    EXPECT_EQ(SetOffline(), PIOErr::OK);
    EXPECT_EQ(p.Stored(), nullptr);
    EXPECT_EQ(interval, -1);
}

}  // namespace
}  // namespace PrinterLib
