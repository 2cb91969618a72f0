#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/VerrinDBAccessor.h"
#include "printerio/PrinterIOFacade.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/printerio/pelok/USBFakePrinter.h"
#include "tests/support/ScratchLog.h"

namespace {

using namespace std::string_literals;
using printerIO::PrinterIOFacade;
using usbfake::BytesOf;

// A USB printer registered in the printers table, behind the fake bus. Each
// test has a printer of its own serial number, so the communication library
// (process-wide, keeping its handles) makes it a handle of its own.
class PrinterIOFacadeUsbTest : public ::testing::Test {
protected:
    PrinterIOFacadeUsbTest()
        : bus_(std::make_shared<usbfake::FakeBus>()),
          printer_(std::make_shared<usbfake::FakePrinter>()) {
        static int serial = 0;
        printer_->serial = "USB" + std::to_string(++serial);
        bus_->printers.push_back(printer_);
        testing_only::SetUSBBackendForTesting(bus_);
        SetDBPath(shared_.Path());
        shared_.InsertPrinter("USB", printer_->serial, "ZELKO VT-K4700 Series", 1,
                              PifPrinterToBytes(usbfake::RecordOf(*printer_, false)), {});
    }
    ~PrinterIOFacadeUsbTest() override { testing_only::SetUSBBackendForTesting(nullptr); }

    static EscpCommand Command(CommandType type, const std::string& bytes,
                               std::uint64_t flags = 0) {
        EscpCommand c;
        c.type = type;
        c.bytes.assign(bytes.begin(), bytes.end());
        c.flags = flags;
        return c;
    }

    std::shared_ptr<usbfake::FakeBus> bus_;
    std::shared_ptr<usbfake::FakePrinter> printer_;
    testdb::ManagementDatabase shared_;
    testutil::ScratchLog log_;
};

TEST_F(PrinterIOFacadeUsbTest, StatusAndCommandsOnTheControlChannel) {
    printer_->replies[BytesOf("vi\x01\x00\x00"s)] = BytesOf("@BDC PS\r\nvi:00:1.00;");
    printer_->replies[BytesOf("di\x01\x00\x01"s)] =
        BytesOf("@ZJL ID\r\nMFG:ZELKO;DES:ZELKO VT-K4700;");
    PrinterIOFacade facade{zelko::String("USB")};
    ASSERT_EQ(facade.Lock(), PIOErr::OK);

    EscpCommand status;
    ASSERT_EQ(facade.GetStatus(status), PIOErr::OK);
    EXPECT_EQ(status.bytes, printer_->controlStatus);

    EscpCommand reply;
    ASSERT_EQ(facade.SendReceive(Command(CommandType::D4, "vi\x01\x00\x00"s), reply), PIOErr::OK);
    EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()), "@BDC PS\r\nvi:00:1.00;");

    zelko::String description;
    ASSERT_EQ(facade.GetDeviceIDString(description), PIOErr::OK);
    EXPECT_EQ(description.ToUtf8(), "ZELKO VT-K4700");
    EXPECT_TRUE(printer_->blocks.empty());
}

TEST_F(PrinterIOFacadeUsbTest, RemoteBlockGoesOnTheDataChannelWhateverItsFlags) {
    printer_->replies[BytesOf("BLOCK")] = BytesOf("BLOCK-REPLY");
    PrinterIOFacade facade{zelko::String("USB")};
    ASSERT_EQ(facade.Lock(), PIOErr::OK);
    for (std::uint64_t flags : {0x00u, 0x40u}) {
        EscpCommand reply;
        ASSERT_EQ(facade.SendReceive(Command(CommandType::Remote, "BLOCK", flags), reply),
                  PIOErr::OK);
        EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()), "BLOCK-REPLY");
    }
    EXPECT_EQ(printer_->blocks.size(), 2u);
}

TEST_F(PrinterIOFacadeUsbTest, CommandWithoutReplyBufferIsRefusedWithOneLogLine) {
    PrinterIOFacade facade{zelko::String("USB")};
    ASSERT_EQ(facade.Lock(), PIOErr::OK);
    EXPECT_EQ(facade.Send(Command(CommandType::D4, "vi\x01\x00\x00"s)), PIOErr::PrinterReply);
    EXPECT_EQ(log_.MessagesOf("Send"),
              std::vector<std::string>{"Send and Receive is failed: -9997"});
    EscpCommand reply;
    EXPECT_EQ(facade.SendReceive(Command(CommandType::Remote, ""), reply), PIOErr::PrinterReply);
    EXPECT_TRUE(printer_->commands.empty());
}

TEST_F(PrinterIOFacadeUsbTest, UnansweredCommandTimesOutWithTwoLogLines) {
    PrinterIOFacade facade{zelko::String("USB")};
    ASSERT_EQ(facade.Lock(), PIOErr::OK);
    EscpCommand reply;
    reply.bytes = {0xEE};
    EXPECT_EQ(facade.SendReceive(Command(CommandType::D4, "zz\x01\x00\x00"s), reply),
              PIOErr::PrinterReply);
    EXPECT_EQ(reply.bytes, std::vector<unsigned char>{0xEE});
    EXPECT_EQ(
        log_.MessagesOf("Send"),
        (std::vector<std::string>{"Send and Receive is failed: -9999", "Request is timeout."}));
}

TEST_F(PrinterIOFacadeUsbTest, LanOperationsAreRefused) {
    PrinterIOFacade facade{zelko::String("USB")};
    ASSERT_EQ(facade.Lock(), PIOErr::OK);
    EscpCommand reply;
    EXPECT_EQ(facade.SendSnmp(Command(CommandType::Snmp, "\x30\x00"s), &reply), PIOErr::BadCommand);
    zelko::String address(L"untouched");
    EXPECT_EQ(facade.GetIPAddressString(address), PIOErr::PrinterNotSupported);
    EXPECT_EQ(address.ToUtf8(), "untouched");
}

// The communication library hands every facade of a printer the same
// connection. A facade that has had its turn closes it, and its library's
// own close when it is freed must not cut the connection a facade after it
// has opened since (the printer's lock is no longer held then).
TEST_F(PrinterIOFacadeUsbTest, AFacadeFreedAfterItsTurnLeavesTheNextOnesConnectionOpen) {
    auto first = std::make_unique<PrinterIOFacade>(zelko::String("USB"));
    ASSERT_EQ(first->Lock(), PIOErr::OK);
    EscpCommand status;
    ASSERT_EQ(first->GetStatus(status), PIOErr::OK);
    first->Unlock();

    PrinterIOFacade next{zelko::String("USB")};
    ASSERT_EQ(next.Lock(), PIOErr::OK);
    ASSERT_EQ(next.GetStatus(status), PIOErr::OK);
    first.reset();
    EXPECT_EQ(next.GetStatus(status), PIOErr::OK);
    EXPECT_EQ(status.bytes, printer_->controlStatus);
}

// Close leaves nothing behind: the next request opens the printer again.
TEST_F(PrinterIOFacadeUsbTest, AfterUnlockTheNextRequestOpensThePrinterAgain) {
    PrinterIOFacade facade{zelko::String("USB")};
    ASSERT_EQ(facade.Lock(), PIOErr::OK);
    EscpCommand status;
    ASSERT_EQ(facade.GetStatus(status), PIOErr::OK);
    facade.Unlock();
    ASSERT_EQ(facade.Lock(), PIOErr::OK);
    EXPECT_EQ(facade.GetStatus(status), PIOErr::OK);
}

// The management program keeps a write transaction open (an UPDATE done,
// its COMMIT not yet): the facade's read of the printer's row, and with it
// the whole request, goes on meanwhile. A read that waited for the writer
// would fail within the short busy time, and with the printer's record
// unread the request could not open the printer.
TEST_F(PrinterIOFacadeUsbTest, ARequestIsServedWhileTheManagementProgramHoldsAnUncommittedWrite) {
    const testdb::ScopedBusyTimeout busy(100);
    testdb::LockHolder holder(shared_.Path(), testdb::LockHolder::Lock::Reserved);
    holder.Hold();
    {
        PrinterIOFacade facade{zelko::String("USB")};
        ASSERT_EQ(facade.Lock(), PIOErr::OK);
        EscpCommand status;
        EXPECT_EQ(facade.GetStatus(status), PIOErr::OK);
        EXPECT_EQ(status.bytes, printer_->controlStatus);
    }
    EXPECT_TRUE(log_.MessagesOf("Initialize").empty());
    // The facade has let its read go: the management program commits.
    holder.Release();
    holder.Join();
    EXPECT_EQ(*shared_.Query("SELECT alias FROM printers")[0][0], "holder");
}

TEST_F(PrinterIOFacadeUsbTest, EachFacadeOpensThePrinterAgain) {
    for (int i = 0; i < 2; ++i) {
        PrinterIOFacade facade{zelko::String("USB")};
        ASSERT_EQ(facade.Lock(), PIOErr::OK);
        EscpCommand status;
        EXPECT_EQ(facade.GetStatus(status), PIOErr::OK) << i;
    }
}

}  // namespace
