/*
 * Drives the printer facade against a simulated printer process and a test management database.
 * The fixture stores one printer with the simulator's address and one without any, and each test
 * builds its own facade by printer name, with or without a key. Calls then go through the database
 * record to the simulator, whose status block a test can replace to change the serial the facade
 * learns. The tests check return codes, connection flags, the key, and what is left untouched when
 * the database, the open or the printer data fails.
 */
#include "PrinterLib/PrinterLibFacade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/VerrinDBAccessor.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/printerio/pelok/LanRecord.h"
#include "tests/printerio/pelok/PrinterSimProcess.h"

namespace PrinterLib {
namespace {

using Facade = PrinterLibFacade;

// The stored form of a LAN record. The serial is the same for each address, so an empty address
// gives a record that lacks only the address.
testdb::Bytes LanOption(const std::string& address) {
    return PifPrinterToBytes(testutil::LanRecord(address, "SIM0000001"));
}

// A status block with the given records (id, data).
std::vector<uint8_t> Status(const std::vector<std::pair<uint8_t, std::string>>& records) {
    // Each record is its id, one length byte and the data, so data over 255 bytes would get a
    // wrong length.
    std::vector<uint8_t> body;
    for (const auto& r : records) {
        body.push_back(r.first);
        body.push_back(static_cast<uint8_t>(r.second.size()));
        body.insert(body.end(), r.second.begin(), r.second.end());
    }
    const std::string header = "@BDC ST2\r\n";
    std::vector<uint8_t> block(header.begin(), header.end());
    // The body length is written as one byte and a fixed zero, so the body must stay below 256
    // bytes. For example, a one-byte record and a ten-character serial take 3 + 12 = 15 bytes,
    // written as 15, 0.
    block.push_back(static_cast<uint8_t>(body.size()));
    block.push_back(0);
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

// The constructor body runs after both members exist, so it can store the address the simulator
// got. ClearAll runs in the destructor body, while the database and the simulator are still there.
class FacadeTest : public ::testing::Test {
protected:
    FacadeTest() {
        SetDBPath(shared.Path());
        shared.InsertPrinter("LAN", "SIM0000001", "ZELKO VT-K4700 Series", 0,
                             LanOption(sim.Address()), {});
        shared.InsertPrinter("No address", "X", "ZELKO VT-K4700 Series", 1, LanOption(""), {});
    }
    ~FacadeTest() override { Facade::ClearAll(); }

    testdb::ManagementDatabase shared;
    // The facade learns the model from the printer: a K47, as the rows say.
    simtest::PrinterSimProcess sim{"127.0.0.1", {"--module", "k47_printer"}};
};

// Each case builds a facade from a printer name, a model and an initial flag word, and reads the
// flags back without any call to the printer in between. In the last case 0x204 has neither
// connection bit, so 0x2 is added and the rest stays: 0x206.
TEST_F(FacadeTest, ConnectionBitsFromTheStoredAddress) {
    struct Case {
        const char* name;
        const char* key;
        const char* model;
        int initial;
        int expected;
    };
    const Case cases[] = {
        // A stored address makes a LAN printer whatever the word held.
        {"LAN", "flags-1", "", 0x2, 0x1},
        {"LAN", "flags-2", "", 0x22, 0x1},
        // No address: a LAN bit stays, else USB; outside the set no auto-monitoring.
        {"No address", "flags-3", "", 0x21, 0x1},
        {"No address", "flags-4", "ZELKO VT-K4700 Series", 0x0, 0x2},
        {"No address", "flags-5", "ZELKO VT-X9 Series", 0x0, 0x22},
        // Bits the facade does not own are kept.
        {"No address", "flags-6", "ZELKO VT-K4700 Series", 0x204, 0x206},
    };
    for (const Case& c : cases) {
        const zelko::String model(c.model), key(c.key);
        Facade facade(zelko::String(c.name), &model, &key, c.initial);
        EXPECT_EQ(facade.GetFlags(), c.expected) << c.key;
    }
}

// A database without tables makes the lookup fail, which must not be taken for a printer without
// an address: the initial 0x0 stays 0x0 here, where a missing address would have set the USB bit.
TEST_F(FacadeTest, DatabaseErrorLeavesTheConnectionKindAlone) {
    testdb::ManagementDatabase broken(testdb::ManagementDatabase::Tables::None);
    SetDBPath(broken.Path());
    for (int initial : {0x1, 0x0}) {
        const zelko::String key("dberror-" + std::to_string(initial));
        Facade facade(zelko::String("LAN"), nullptr, &key, initial);
        EXPECT_EQ(facade.GetFlags() & (Facade::FlagLan | Facade::FlagUsb), initial);
    }
}

// The facade starts with a key that differs from the printer's serial and with no model, so both
// values checked below can only come from the open.
TEST_F(FacadeTest, OpenReKeysToTheReportedSerialAndLearnsTheModel) {
    const zelko::String key("OLD-KEY");
    Facade facade(zelko::String("LAN"), nullptr, &key, 0);
    picojson::object out;
    ASSERT_EQ(facade.CheckConnection({}, out), PIOErr::OK);
    EXPECT_EQ(facade.GetKey(), "SIM0000001");
    EXPECT_EQ(facade.GetModelName().ToUtf8(), "ZELKO VT-K4700 Series");
    EXPECT_TRUE(facade.IsReady());
    EXPECT_EQ(facade.GetFlags() & 0x3, Facade::FlagLan);

    // Another printer under the same name gets its own data.
    sim.Set("status", Status({{0x01, "\x04"}, {0x40, "SIM0000002"}}));
    ASSERT_EQ(facade.CheckConnection({}, out), PIOErr::OK);
    EXPECT_EQ(facade.GetKey(), "SIM0000002");

    // No serial, or one that cannot be a file name: the binding stays.
    for (const std::string& serial : {std::string(), std::string("../etc"), std::string("a/b")}) {
        // An empty serial stands for a status block with no 0x40 record at all, not for a record
        // with empty data.
        sim.Set("status", serial.empty() ? Status({{0x01, "\x04"}})
                                         : Status({{0x01, "\x04"}, {0x40, serial}}));
        // A serial that is not taken over is no error: the check still succeeds and the key from
        // the last good serial remains.
        EXPECT_EQ(facade.CheckConnection({}, out), PIOErr::OK) << serial;
        EXPECT_EQ(facade.GetKey(), "SIM0000002") << serial;
    }
}

TEST_F(FacadeTest, FrameCodes) {
    const zelko::String key("frame-key");
    Facade facade(zelko::String("LAN"), nullptr, &key, 0);
    // Set to true beforehand, so that false afterwards shows the call wrote it.
    bool changed = true;
    // Fixed answer after a successful open: no change reported.
    EXPECT_EQ(facade.SetMasterPC({}, changed), PIOErr::PrinterNotSupported);
    EXPECT_FALSE(changed);
    EXPECT_EQ(facade.ChargeInk({}), PIOErr::PrinterNotSupported);
    picojson::object out;
    EXPECT_EQ(facade.GatherReservedInfo({}, out), PIOErr::PrinterNotSupported);
    EXPECT_EQ(facade.GetCurrentBank({}, out), PIOErr::OK);
    EXPECT_EQ(out["currentBank"].get<double>(), -1);
    EXPECT_EQ(facade.GetHistoryInfo({{"history", picojson::value("job")}}, out), PIOErr::OK);
    EXPECT_EQ(facade.ReservedOperation(), PIOErr::NotImplemented);

    // Inactive: every operation refuses before touching the printer.
    facade.SetActive(false);
    // Forgets the requests of the calls above, so that the empty list at the end speaks for the
    // inactive facade alone.
    sim.Command("{\"cmd\":\"clear\"}");
    changed = true;
    EXPECT_EQ(facade.SetPrinterFriendlyName({}, changed), PIOErr::PrinterNotExists);
    EXPECT_FALSE(changed);
    EXPECT_EQ(facade.CleanNozzle({}), PIOErr::PrinterNotExists);
    EXPECT_EQ(facade.GatherJobInfo({}, out), PIOErr::PrinterNotExists);
    EXPECT_EQ(facade.GetStatus({}, out), PIOErr::PrinterNotExists);
    EXPECT_EQ(facade.GetMediaInfo({}, out), PIOErr::PrinterNotExists);
    EXPECT_EQ(facade.GetDefaultMediaInfo({}, out), PIOErr::PrinterNotExists);
    EXPECT_EQ(facade.CheckConnection({}, out), PIOErr::PrinterNotExists);
    EXPECT_TRUE(sim.Requests().empty());
    // The monitoring flags need no printer, so they are still given while the facade is inactive.
    EXPECT_FALSE(facade.GetMonitoringFlags(false).empty());
}

// The name has no database record, so the open itself fails. Its code is kept in rc because the
// other operations must return the same one, and it must differ from PrinterOffline, which the
// next test expects when the open succeeds but there is no printer data.
TEST_F(FacadeTest, OpenFailureIsReturnedAndReportsNoChange) {
    const zelko::String key("unreachable-key");
    Facade facade(zelko::String("Not in the table"), nullptr, &key, 0);
    bool changed = true;
    const PIOErr rc = facade.SetPrinterFriendlyName({}, changed);
    EXPECT_NE(rc, PIOErr::OK);
    EXPECT_NE(rc, PIOErr::PrinterOffline);
    EXPECT_FALSE(changed);
    picojson::object out;
    EXPECT_EQ(facade.GetDefaultMediaInfo({}, out), rc);
    EXPECT_EQ(facade.CheckConnection({}, out), rc);
}

TEST_F(FacadeTest, IncompleteAfterOpenAndDataOnlyWithoutData) {
    // Without a key and without a serial from the printer there is no
    // printer data.
    sim.Set("status", Status({{0x01, "\x04"}}));
    // The null key matters: with a key given, the facade would keep it when the printer reports no
    // serial.
    Facade facade(zelko::String("LAN"), nullptr, nullptr, 0);
    bool changed = true;
    EXPECT_EQ(facade.SetMedia({}, changed), PIOErr::PrinterOffline);
    EXPECT_FALSE(changed);
    picojson::object out;
    EXPECT_EQ(facade.GatherStatusSheet({}, out), PIOErr::PrinterOffline);
    // Operations that only read the held data answer Sequence when there is none, while the two
    // above, which open the printer first, answer PrinterOffline.
    EXPECT_EQ(facade.GetStatus({}, out), PIOErr::Sequence);
    EXPECT_EQ(facade.GetMediaInfo({}, out), PIOErr::Sequence);
    EXPECT_EQ(facade.GetHistoryInfo({}, out), PIOErr::Sequence);
    EXPECT_EQ(facade.GetCurrentBank({}, out), PIOErr::Sequence);
    EXPECT_EQ(facade.GetDefaultMediaInfo({}, out), PIOErr::Sequence);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(facade.GetStatusCode(), std::make_pair(false, 0));
}

// PreUpdate opens the printer and hands the connection over in io, which Update then uses. A
// successful open also makes an inactive facade active again.
TEST_F(FacadeTest, PreUpdatePublishesUpdatingOnceAndRevivesAnInactiveFacade) {
    const zelko::String key("SIM0000001");
    Facade facade(zelko::String("LAN"), nullptr, &key, 0);
    facade.SetActive(false);
    std::unique_ptr<printerIO::PrinterIOFacade> io;
    int interval = 0;
    picojson::object status;
    EXPECT_TRUE(facade.PreUpdate(io, interval, status));
    EXPECT_TRUE(facade.IsActive());
    const auto first = facade.GetInfo()->GetStatusReply();
    EXPECT_EQ(first->GetStatusText(), "Updating");
    // Gives up the old connection before the next PreUpdate makes another.
    io.reset();
    EXPECT_TRUE(facade.PreUpdate(io, interval, status));
    // Compares the reply objects themselves, not their text: a second "Updating" reply with equal
    // content would fail here.
    EXPECT_EQ(facade.GetInfo()->GetStatusReply(), first);
    io.reset();
    EXPECT_TRUE(facade.PreUpdate(io, interval, status));
    picojson::object a, b, c, d;
    EXPECT_EQ(facade.Update(*io, interval, status, a, b, c, d), PIOErr::OK);
}

// The counterpart of the revival above: activity returns only when the open succeeds.
TEST_F(FacadeTest, InactiveUnreachablePreUpdateStaysInactive) {
    const zelko::String key("inactive-key");
    Facade facade(zelko::String("Not in the table"), nullptr, &key, 0);
    facade.SetActive(false);
    std::unique_ptr<printerIO::PrinterIOFacade> io;
    int interval = 0;
    picojson::object status;
    EXPECT_FALSE(facade.PreUpdate(io, interval, status));
    EXPECT_FALSE(facade.IsActive());
}

// The first value of the pair is true for the first call only; the second stays true, and the
// monitoring flag is set afterwards.
TEST_F(FacadeTest, MonitoringStateFirstAttemptThenTheFlags) {
    const zelko::String key("monitoring-key");
    Facade facade(zelko::String("LAN"), nullptr, &key, 0);
    EXPECT_EQ(facade.UpdateMonitoringState(), std::make_pair(true, true));
    EXPECT_EQ(facade.UpdateMonitoringState(), std::make_pair(false, true));
    EXPECT_TRUE(facade.GetFlags() & Facade::FlagMonitoring);
}

}  // namespace
}  // namespace PrinterLib
