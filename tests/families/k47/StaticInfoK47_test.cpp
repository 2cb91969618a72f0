// The static information of a K47 printer, over the LAN and USB: the model
// and region its device ID gives, the firmware version it answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "families/k47/ModelNames.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/families/k47/K47Family.h"
#include "tests/printerio/pelok/USBFakePrinter.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Both requests serve twice: as the key under which an answer is scripted and as the command
// expected in the printer's record. A change in the bytes sent therefore shows up in both places.
const Bytes kVersionRequest = {'v', 'i', 0x01, 0x00, 0x00};
const Bytes kDeviceIdRequest = {'d', 'i', 0x01, 0x00, 0x01};

// A well-formed firmware answer: "1.00" becomes the header line, then vi:00:1.00; and a form feed.
// The failure tests send NA in place of the 00 and the version.
Bytes VersionAnswer(const std::string& version) {
    return simtest::Bytes("@BDC PS\r\nvi:00:" + version + ";\x0c");
}

// The region is filled in up front, and the simulated printer's data already has a model, so by
// default only the firmware version has to be asked for. Tests that need the device ID empty these
// values first.
class StaticInfoTest : public ::testing::Test {
protected:
    StaticInfoTest() { printer.info.SetRegionID(zelko::String("20")); }

    simtest::SimulatedPrinter printer;
    picojson::object out;
};

// The object keeps its keys sorted, so the serialized text can be compared as a whole; it also
// shows that no other key was added.
TEST_F(StaticInfoTest, KnownModelAndRegionAskOnlyForTheFirmware) {
    printer.sim.SetD4(kVersionRequest, VersionAnswer("AB12.3"));
    EXPECT_EQ(printer.sequence->GatherPrinterStaticInfo(*printer.io, printer.info, *printer.spec,
                                                        {}, out),
              PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), std::vector<Bytes>{kVersionRequest});
    EXPECT_EQ(
        picojson::value(out).serialize(),
        R"({"firmVersion":"AB12.3","ipv4":"127.0.0.1","modelName":"ZELKO VT-K4700 Series","regionID":"20"})");
    EXPECT_EQ(printer.info.GetFirmVersion().ToUtf8(), "AB12.3");
    EXPECT_EQ(printer.info.GetIPAddress().ToUtf8(), "127.0.0.1");
}

// The device ID is asked for twice, once for the model before the firmware query and once for the
// region after it. The exact command list fixes that order.
TEST_F(StaticInfoTest, EmptyDataIsFilledFromTheDeviceId) {
    printer.info.SetModelName(zelko::String());
    printer.info.SetRegionID(zelko::String());
    printer.sim.SetD4(kVersionRequest, VersionAnswer("1.00"));
    EXPECT_EQ(printer.sequence->GatherPrinterStaticInfo(*printer.io, printer.info, *printer.spec,
                                                        {}, out),
              PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(),
              (std::vector<Bytes>{kDeviceIdRequest, kVersionRequest, kDeviceIdRequest}));
    EXPECT_EQ(out["modelName"].get<std::string>(), "ZELKO VT-K4700 Series");
    EXPECT_EQ(out["regionID"].get<std::string>(), "20");
    EXPECT_EQ(printer.info.GetModelName().ToUtf8(), "ZELKO VT-K4700 Series");
    EXPECT_EQ(printer.info.GetRegionID().ToUtf8(), "20");
}

// The model is put out before the firmware query and the rest after it, so a failure there leaves
// one entry, even though the region was already known. The stored version must survive as well.
TEST_F(StaticInfoTest, FailingFirmwareQueryLeavesOnlyTheModel) {
    printer.info.SetFirmVersion(zelko::String("OLD"));
    printer.sim.SetD4(kVersionRequest, simtest::Bytes("vi:NA;\x0c"));
    EXPECT_EQ(printer.sequence->GatherPrinterStaticInfo(*printer.io, printer.info, *printer.spec,
                                                        {}, out),
              PIOErr::PrinterReply);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out.count("modelName"), 1u);
    EXPECT_EQ(printer.info.GetFirmVersion().ToUtf8(), "OLD");
    // The failure is logged twice, by the function that parses the answer and by the caller that
    // passes the code on.
    EXPECT_TRUE(
        printer.log.Has("GetFirmVersionString", "parsing firm version failed: ReplyResult NA"));
    EXPECT_TRUE(printer.log.Has("GatherPrinterStaticInfo",
                                "GetFirmVersionString error: PIOErr::PrinterReply"));
}

// The printer answers 1.00 in both cases. A stored 1.00 keeps the cache and a stored 0.99 empties
// it.
TEST_F(StaticInfoTest, ANewFirmwareEmptiesTheDefaultMediaCache) {
    struct Case {
        const char* stored;
        bool emptied;
    };
    for (const Case& c : {Case{"1.00", false}, Case{"0.99", true}}) {
        printer.info.SetFirmVersion(zelko::String(c.stored));
        // The cache needs an entry before each call, or an empty one afterwards would prove
        // nothing.
        printer.info.SetValue("baseMedia", picojson::object{{"1", picojson::value(true)}});
        printer.sim.SetD4(kVersionRequest, VersionAnswer("1.00"));
        EXPECT_EQ(printer.sequence->GatherPrinterStaticInfo(*printer.io, printer.info,
                                                            *printer.spec, {}, out),
                  PIOErr::OK);
        EXPECT_EQ(printer.info.GetObject("baseMedia").empty(), c.emptied) << c.stored;
    }
}

// Here the region is missing and the device ID query is answered with NA, yet the call returns OK
// and the region simply stays empty.
TEST_F(StaticInfoTest, FirmVersionIsStoredWhateverElseFails) {
    printer.info.SetRegionID(zelko::String());
    printer.sim.SetD4(kVersionRequest, VersionAnswer("2.00"));
    printer.sim.SetD4(kDeviceIdRequest, simtest::Bytes("di:NA;\x0c"));
    EXPECT_EQ(printer.sequence->GatherFirmVersion(*printer.io, printer.info, *printer.spec),
              PIOErr::OK);
    EXPECT_EQ(printer.info.GetFirmVersion().ToUtf8(), "2.00");
    EXPECT_TRUE(printer.info.GetRegionID().empty());
}

// Built by hand rather than on the fixture, whose simulated printer is reached over the LAN. The
// fake bus replaces the USB backend for the whole process, so it is put in place before the
// connection is made and taken out at the end.
TEST(StaticInfoUsbTest, AUsbPrinterHasNoAddress) {
    auto bus = std::make_shared<usbfake::FakeBus>();
    auto usb = std::make_shared<usbfake::FakePrinter>();
    usb->serial = "USBSTATIC1";
    usb->replies[kVersionRequest] = VersionAnswer("U1.0");
    bus->printers.push_back(usb);
    testing_only::SetUSBBackendForTesting(bus);
    testutil::ScratchLog log;
    testdb::ManagementDatabase shared;
    SetDBPath(shared.Path());
    // The connection below is made by the name "USB" alone; this record leads it to the fake
    // printer.
    shared.InsertPrinter("USB", usb->serial, ModelNameK47, 1,
                         PifPrinterToBytes(usbfake::RecordOf(*usb, false)), {});
    PrinterInfo info(usb->serial);
    info.SetModelName(zelko::String(ModelNameK47));
    info.SetRegionID(zelko::String("20"));
    // An address is set first, so that the null in the output and the empty value at the end show
    // it was cleared.
    info.SetIPAddress(zelko::String("192.0.2.1"));
    auto spec = ESCP::EscpCommandSpec::Create(testutil::K47Family(), ModelNameK47);
    auto sequence = VerrinSequence::Create(testutil::K47Family(), ModelNameK47);
    picojson::object out;
    {
        printerIO::PrinterIOFacade io(zelko::String("USB"));
        ASSERT_EQ(io.Lock(), PIOErr::OK);
        EXPECT_EQ(sequence->GatherPrinterStaticInfo(io, info, *spec, {}, out), PIOErr::OK);
    }
    // Runs after the block above has closed the connection, so no connection outlives the backend
    // it uses.
    testing_only::SetUSBBackendForTesting(nullptr);
    EXPECT_EQ(usb->commands, std::vector<Bytes>{kVersionRequest});
    EXPECT_EQ(
        picojson::value(out).serialize(),
        R"({"firmVersion":"U1.0","ipv4":null,"modelName":"ZELKO VT-K4700 Series","regionID":"20"})");
    EXPECT_TRUE(info.GetIPAddress().empty());
}

}  // namespace
}  // namespace PrinterLib
