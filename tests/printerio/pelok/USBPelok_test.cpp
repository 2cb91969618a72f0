/*
 * Drives a USB printer through the PIF functions, with a fake bus in place of libusb. The fixture
 * plugs one fake printer into the bus and builds a matching record; the tests open that record,
 * send or ask for status, and compare the results with what the fake holds. The default backend
 * and the library's state are shared by the whole process, so both are reset around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printerio/pelok/PIF.h"
#include "printerio/pelok/USBCommunication.h"
#include "tests/printerio/pelok/USBFakePrinter.h"

namespace {

using namespace std::string_literals;
using usbfake::BytesOf;
using usbfake::FakeBus;
using usbfake::FakePrinter;

// A USB printer reached through the library's functions, as the printer
// library reaches it.
class USBPelokTest : public ::testing::Test {
protected:
    // The bus is installed before the library is restarted, so handles opened later work on this
    // fake. Terminating first drops whatever an earlier test left behind.
    void SetUp() override {
        bus = std::make_shared<FakeBus>();
        printer = std::make_shared<FakePrinter>();
        bus->printers.push_back(printer);
        testing_only::SetUSBBackendForTesting(bus);
        PIF_Terminate();
        PIF_Initialize();
        record = usbfake::RecordOf(*printer, false);
    }
    // The library shuts down while the fake is still the default backend; only then is the fake
    // taken away.
    void TearDown() override {
        PIF_Terminate();
        testing_only::SetUSBBackendForTesting(nullptr);
    }

    std::shared_ptr<FakeBus> bus;
    std::shared_ptr<FakePrinter> printer;
    _tagPIF_PRINTER_ record;
};

TEST_F(USBPelokTest, OpenOfAnOpenUsbHandleIsRefusedUntilItIsClosed) {
    CommonCommunication* handle = PIF_Open(&record);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(PIF_Open(&record), nullptr);
    PIF_Close(handle);
    // Closing frees the handle for reuse: the same record gives the same pointer again.
    EXPECT_EQ(PIF_Open(&record), handle);
}

TEST_F(USBPelokTest, MissingPrinterIsTriedAgainOnTheSameHandle) {
    bus->printers.clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PIF_Open(&record), nullptr);
    bus->printers.push_back(printer);
    EXPECT_NE(PIF_Open(&record), nullptr);
    // One handle, so one libusb context, for every try.
    EXPECT_EQ(bus->contextsCreated, 1);
}

TEST_F(USBPelokTest, SendAndStatusThroughTheLibrary) {
    // The s suffix keeps the zero byte inside the command, making a five-byte key. A plain literal
    // converted to a string would end after three.
    printer->replies[BytesOf("vi\x01\x00\x01"s)] = BytesOf("@BDC PS\r\nvi:02;");
    CommonCommunication* handle = PIF_Open(&record);
    ASSERT_NE(handle, nullptr);

    const D4Bytes command = BytesOf("vi\x01\x00\x01"s);
    std::vector<std::uint8_t> reply(64);
    PelokSendRecord send;
    send.mode = PelokSendMode::kD4;
    send.data = command.data();
    send.length = static_cast<std::int32_t>(command.size());
    send.reply = reply.data();
    // Holds the buffer's capacity going in and the reply's length coming out, here 64 and then 15.
    send.replySize = 64;
    send.timeoutMs = 1000;
    ASSERT_EQ(PIF_Send(handle, &send), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + send.replySize), "@BDC PS\r\nvi:02;");

    std::int32_t size = 64;
    ASSERT_EQ(PIF_GetStatus(handle, &size, reply.data()), PIF_OK);
    EXPECT_EQ(D4Bytes(reply.begin(), reply.begin() + size), printer->controlStatus);
}

TEST_F(USBPelokTest, CommandWithoutReplyIsRefusedARemoteBlockWithoutReplyIsSent) {
    CommonCommunication* handle = PIF_Open(&record);
    ASSERT_NE(handle, nullptr);
    // Counted after Open, so packets exchanged while opening don't matter. An unchanged count
    // shows that the command was refused before anything reached the printer.
    const std::size_t packets = printer->hostPackets.size();
    const D4Bytes data = BytesOf("XY");
    PelokSendRecord send;
    send.data = data.data();
    send.length = 2;
    send.mode = PelokSendMode::kD4;
    EXPECT_EQ(PIF_Send(handle, &send), PIF_ERR_PARAMETER);
    EXPECT_EQ(printer->hostPackets.size(), packets);

    send.mode = PelokSendMode::kRemote;
    // This value in the timeout field marks a send that expects no answer, so a missing reply
    // buffer is accepted in remote mode.
    send.timeoutMs = PelokSendRecord::kNoReply;
    EXPECT_EQ(PIF_Send(handle, &send), PIF_OK);
    EXPECT_EQ(printer->blocks, std::vector<D4Bytes>{data});
}

}  // namespace
