/*
 * Runs USBCommunication against an in-process printer and checks both what the caller gets back
 * and what went over the bus. Each test sets up the fake printer, opens the handle through the
 * fixture, sends commands or remote-mode blocks, and then reads the packets, events and counters
 * the printer recorded. Commands travel on the control channel; remote-mode blocks need the data
 * channel, which is opened on the printer interface. Credit is the common thread: neither side may
 * send a data packet until the other has granted it one.
 */
#include "printerio/pelok/USBCommunication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/printerio/pelok/USBFakePrinter.h"

namespace {

using namespace std::string_literals;
using usbfake::BytesOf;
using usbfake::FakeBus;
using usbfake::FakePrinter;

// Holds one bus with one printer plugged in and a closed handle on that bus. Tests change the
// printer's settings first and then call Open, because the record and the descriptors are taken
// from the printer at that time.
class USBCommunicationTest : public ::testing::Test {
protected:
    USBCommunicationTest()
        : bus(std::make_shared<FakeBus>()), printer(std::make_shared<FakePrinter>()) {
        bus->printers.push_back(printer);
    }

    // A printer with only the printer-class interface.
    void PrinterInterfaceOnly() { printer->config.altSettings = {usbfake::PrinterSetting()}; }

    // Builds the record afresh from the printer, then opens. The handle returns its own address on
    // success and null on failure. Tests that call handle.Open directly rely on the record left
    // here.
    bool Open(bool noVendorInterface = false) {
        record = usbfake::RecordOf(*printer, noVendorInterface);
        return handle.Open(&record) == &handle;
    }

    // Sends a command on the control channel. The size of reply on entry is the buffer size
    // offered; on PIF_OK it is cut to the bytes received. On any other result the vector keeps its
    // size, so tests can check that its bytes were not touched.
    PIF_ERR Command(const D4Bytes& command, std::vector<std::uint8_t>& reply,
                    std::int32_t timeoutMs = 1000) {
        PelokSendRecord send;
        send.mode = PelokSendMode::kD4;
        send.data = command.data();
        send.length = static_cast<std::int32_t>(command.size());
        send.reply = reply.data();
        send.replySize = static_cast<std::int32_t>(reply.size());
        send.timeoutMs = timeoutMs;
        const PIF_ERR result = handle.Send(&send);
        if (result == PIF_OK) reply.resize(static_cast<std::size_t>(send.replySize));
        // Kept for failures too, since a buffer that is too small reports the size needed here.
        lastReplySize = send.replySize;
        return result;
    }

    // Sends a remote-mode block. A null reply leaves the buffer fields of the record at their
    // defaults, which stands for a caller who wants no reply data.
    PIF_ERR Remote(const D4Bytes& block, std::vector<std::uint8_t>* reply,
                   std::int32_t timeoutMs = 1000) {
        PelokSendRecord send;
        send.mode = PelokSendMode::kRemote;
        send.data = block.data();
        send.length = static_cast<std::int32_t>(block.size());
        if (reply != nullptr) {
            send.reply = reply->data();
            send.replySize = static_cast<std::int32_t>(reply->size());
        }
        send.timeoutMs = timeoutMs;
        const PIF_ERR result = handle.Send(&send);
        if (result == PIF_OK && reply != nullptr) {
            reply->resize(static_cast<std::size_t>(send.replySize));
        }
        return result;
    }

    // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(printer->mutex);
        return printer->events;
    }

    // Members are initialized in the order of declaration, and handle is built from bus, so bus
    // must stay above it.
    std::shared_ptr<FakeBus> bus;
    std::shared_ptr<FakePrinter> printer;
    USBCommunication handle{bus};
    _tagPIF_PRINTER_ record;
    std::int32_t lastReplySize = -1;
};

TEST_F(USBCommunicationTest, OpensOnTheVendorInterfaceWithTheControlChannelOnly) {
    ASSERT_TRUE(Open());
    // The order is fixed: entry packet, Init, socket lookup, then OpenChannel with the socket the
    // lookup returned. No data service is asked for.
    const std::vector<D4Bytes> expected = {
        D4Packet::Entry(), D4Packet::Init(), D4Packet::GetSocketID(D4Wire::Service::kControl),
        D4Packet::OpenChannel(usbfake::kControlSocket, 0x0200, 0x0200)};
    EXPECT_EQ(printer->hostPackets, expected);
    // No detach appears because the fake has a kernel driver on interface 1 only.
    EXPECT_EQ(Events(), (std::vector<std::string>{"open", "claim 0", "alt 0 0"}));
    EXPECT_EQ(handle.transport()->control().socket, usbfake::kControlSocket);
    EXPECT_EQ(handle.transport()->control().packetSizeLimit, 0x0200);
    EXPECT_EQ(handle.GetDeviceInfo().serialNumber, "SER0001");
}

TEST_F(USBCommunicationTest, OpenOfAnOpenHandleFailsAndACloseAllowsItAgain) {
    ASSERT_TRUE(Open());
    // The count is compared after the second open, which must be refused before a packet goes out.
    const std::size_t packets = printer->hostPackets.size();
    EXPECT_EQ(handle.Open(&record), nullptr);
    EXPECT_EQ(printer->hostPackets.size(), packets);

    handle.Close();
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCloseChannel), 1);
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kExit), 1);
    EXPECT_EQ(printer->CountEvent("release 0"), 1);
    EXPECT_EQ(printer->CountEvent("close"), 1);
    EXPECT_EQ(handle.Open(&record), &handle);
}

TEST_F(USBCommunicationTest, FailuresToOpen) {
    struct Case {
        const char* name;
        std::function<void(FakePrinter&, FakeBus&, _tagPIF_PRINTER_&)> arrange;
    };
    // Each arrange function runs after the record was made, so a change to the record makes it
    // differ from the printer, while a change to the printer or the bus makes a matching device
    // fail later on.
    const Case cases[] = {
        {"another serial number",
         [](FakePrinter&, FakeBus&, _tagPIF_PRINTER_& r) { SetPifText(r.serialNumber, "X"); }},
        {"another product id", [](FakePrinter&, FakeBus&, _tagPIF_PRINTER_& r) { r.productId++; }},
        {"device cannot be opened",
         [](FakePrinter& p, FakeBus&, _tagPIF_PRINTER_&) { p.openFails = true; }},
        {"no suitable interface",
         [](FakePrinter& p, FakeBus&, _tagPIF_PRINTER_&) {
             // The only setting left is of class 0x08 and has no endpoints, so it is neither the
             // vendor nor the printer interface.
             p.config.altSettings = {usbfake::Setting(0, 0, 0x08, 0x06, {})};
         }},
        {"socket refused",
         [](FakePrinter& p, FakeBus&, _tagPIF_PRINTER_&) { p.refuseSocket = true; }},
        {"printer silent", [](FakePrinter& p, FakeBus&, _tagPIF_PRINTER_&) { p.silent = true; }},
        {"libusb cannot start",
         [](FakePrinter&, FakeBus& b, _tagPIF_PRINTER_&) { b.initFails = true; }},
    };
    for (const Case& c : cases) {
        // These locals hide the fixture's members, giving each case a printer and a handle without
        // traces of the case before.
        auto bus = std::make_shared<FakeBus>();
        auto printer = std::make_shared<FakePrinter>();
        bus->printers.push_back(printer);
        USBCommunication handle(bus);
        _tagPIF_PRINTER_ record = usbfake::RecordOf(*printer, false);
        c.arrange(*printer, *bus, record);
        EXPECT_EQ(handle.Open(&record), nullptr) << c.name;
        EXPECT_FALSE(handle.IsOpen()) << c.name;
        // The library finds the handle again by the record's key.
        EXPECT_EQ(handle.GetDeviceInfo().vendorId, record.vendorId) << c.name;
        EXPECT_EQ(handle.GetDeviceInfo().productId, record.productId) << c.name;
        EXPECT_EQ(handle.GetDeviceInfo().serialNumber, GetPifText(record.serialNumber)) << c.name;
        // Whatever was claimed is released and the device closed again.
        std::lock_guard<std::mutex> lock(printer->mutex);
        // The events are counted directly because CountEvent locks the same mutex, which is not
        // recursive. Where the device was never opened, both counts are 0 and still agree.
        const auto& events = printer->events;
        EXPECT_EQ(std::count(events.begin(), events.end(), "open"),
                  std::count(events.begin(), events.end(), "close"))
            << c.name;
        EXPECT_EQ(std::count(events.begin(), events.end(), "claim 0"),
                  std::count(events.begin(), events.end(), "release 0"))
            << c.name;
    }
}

TEST_F(USBCommunicationTest, ClosedHandleAndBadRecords) {
    std::vector<std::uint8_t> reply(16);
    EXPECT_EQ(Command({1}, reply), PIF_ERR_NOT_OPEN);
    std::int32_t size = 16;
    EXPECT_EQ(handle.GetStatus(&size, reply.data()), PIF_ERR_NOT_OPEN);

    ASSERT_TRUE(Open());
    const D4Bytes data = {1, 2};
    PelokSendRecord send;
    send.data = data.data();
    send.length = 2;
    send.reply = reply.data();
    send.replySize = 16;
    send.timeoutMs = 100;
    struct Case {
        const char* name;
        std::function<void(PelokSendRecord&)> change;
    };
    // Each case changes one field in a copy of send, so the cases do not build on each other. The
    // missing reply buffer is an error for a command, although a remote-mode block may go without
    // one.
    const Case cases[] = {
        {"unknown mode", [](PelokSendRecord& r) { r.mode = 2; }},
        {"negative length", [](PelokSendRecord& r) { r.length = -1; }},
        {"length without data", [](PelokSendRecord& r) { r.data = nullptr; }},
        {"negative reply size", [](PelokSendRecord& r) { r.replySize = -5; }},
        {"time-out below -1", [](PelokSendRecord& r) { r.timeoutMs = -2; }},
        {"command without reply buffer", [](PelokSendRecord& r) { r.reply = nullptr; }},
    };
    // Bad records must be refused before a packet is sent, so this count may not change.
    const std::size_t packets = printer->hostPackets.size();
    for (const Case& c : cases) {
        PelokSendRecord bad = send;
        c.change(bad);
        EXPECT_EQ(handle.Send(&bad), PIF_ERR_PARAMETER) << c.name;
    }
    EXPECT_EQ(printer->hostPackets.size(), packets);
    EXPECT_EQ(handle.Send(nullptr), PIF_ERR_PARAMETER);
}

TEST_F(USBCommunicationTest, CommandAndReplyOnTheControlChannel) {
    // The s suffix keeps all five bytes. As a plain literal the text would end at its zero byte
    // and give a key of three bytes, which the command would not match.
    printer->replies[BytesOf("di\x01\x00\x01"s)] = BytesOf("@BDC PS\r\ndi:01;");
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(64);
    ASSERT_EQ(Command(BytesOf("di\x01\x00\x01"s), reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "@BDC PS\r\ndi:01;");
    EXPECT_EQ(printer->violations, 0);
    // The host granted the printer a credit before it could answer.
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCredit), 1);
}

TEST_F(USBCommunicationTest, ReplyLongerThanOneByteOfLengthArrivesWhole) {
    // With the 6-byte header the packet is 306 bytes, 0x0132, so both bytes of the length field
    // count. It still fits in the control channel's limit of 512.
    const std::string big(300, 'r');
    printer->replies[BytesOf("big")] = BytesOf(big);
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(512);
    ASSERT_EQ(Command(BytesOf("big"), reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), big);
}

TEST_F(USBCommunicationTest, ReplyInSeveralTransfersIsGatheredWithoutLosingBytes) {
    printer->replies[BytesOf("cmd")] = BytesOf("a reply in pieces");
    ASSERT_TRUE(Open());
    // The reply of 17 bytes plus its header makes 23, which arrive as four transfers of 5 bytes
    // and one of 3. The header itself is split, so the length is not known after the first
    // transfer.
    printer->fragment = 5;
    std::vector<std::uint8_t> reply(64);
    ASSERT_EQ(Command(BytesOf("cmd"), reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "a reply in pieces");
    // One packet, one credit: no credit request in the middle of it.
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCredit), 1);
}

TEST_F(USBCommunicationTest, CommandLongerThanOnePacketIsSentWhole) {
    printer->controlLimit = 0x40;  // 58 payload bytes a packet
    printer->initialCredit = 1;
    printer->creditGrant = 1;
    // The 150 bytes are split as 58 + 58 + 34. They all differ, so a lost, repeated or swapped
    // part would keep the command from matching the table.
    D4Bytes command(150);
    for (std::size_t i = 0; i < command.size(); ++i) command[i] = static_cast<std::uint8_t>(i);
    printer->replies[command] = BytesOf("ok");
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(16);
    ASSERT_EQ(Command(command, reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "ok");

    const auto packets = printer->DataPacketsOn(usbfake::kControlSocket);
    ASSERT_EQ(packets.size(), 3u);
    for (const auto& p : packets) EXPECT_LE(p.size(), 0x40u);
    // The printer joins the packets of the channel and answers once the whole command has arrived.
    ASSERT_EQ(printer->commands.size(), 1u);
    EXPECT_EQ(printer->commands[0], command);
    // One packet on the credit of the open, two on requested credit.
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCreditRequest), 2);
    EXPECT_EQ(printer->violations, 0);
}

TEST_F(USBCommunicationTest, UnansweredCommandTimesOut) {
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(16);
    // The printer has no entry for this text and stays quiet, though the packet itself was
    // accepted.
    EXPECT_EQ(Command(BytesOf("nobody"), reply, 150), PIF_ERR_TIMEOUT);
    // A time-out reports no bytes instead of leaving the buffer size of 16 in the field.
    EXPECT_EQ(lastReplySize, 0);
}

TEST_F(USBCommunicationTest, LateReplyDrainedBeforeTheNextExchangeCostsNoCredit) {
    printer->replies[BytesOf("slow")] = BytesOf("late");
    printer->replies[BytesOf("next")] = BytesOf("on time");
    ASSERT_TRUE(Open());
    // The reply is due 250 ms after the command, past the 100 ms the caller waits. The sleep below
    // makes sure it is ready before the next command starts, so the host meets the old reply first
    // and must not return it as the new one.
    printer->delayNextReply = std::chrono::milliseconds(250);
    std::vector<std::uint8_t> reply(16);
    EXPECT_EQ(Command(BytesOf("slow"), reply, 100), PIF_ERR_TIMEOUT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The late reply used the printer's credit; the next reply needs a new one.
    reply.assign(16, 0);
    ASSERT_EQ(Command(BytesOf("next"), reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "on time");
}

TEST_F(USBCommunicationTest, TimeOutEndsTheBulkReadTriesToo) {
    ASSERT_TRUE(Open());
    // Each IN try now waits its 100 ms at least: the exchange's 300 ms leave
    // room for three or four, a slow machine for fewer; one whole bulk read
    // is thirty.
    printer->realTimeouts = true;
    {
        std::lock_guard<std::mutex> lock(printer->mutex);
        // Reads made during the open may have found nothing as well, so the count starts again
        // here.
        printer->emptyReads = 0;
    }
    std::vector<std::uint8_t> reply(16);
    EXPECT_EQ(Command(BytesOf("nobody"), reply, 300), PIF_ERR_TIMEOUT);
    std::lock_guard<std::mutex> lock(printer->mutex);
    EXPECT_LT(printer->emptyReads, 10);
}

TEST_F(USBCommunicationTest, ReplyLargerThanTheBufferAsksForTheSize) {
    printer->replies[BytesOf("q")] = BytesOf(std::string(40, 'x'));
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(10, 0xEE);
    EXPECT_EQ(Command(BytesOf("q"), reply), PIF_ERR_BUFFER);
    // The size needed is reported while the buffer stays as it was, so the caller can tell how
    // much room to offer.
    EXPECT_EQ(lastReplySize, 40);
    EXPECT_EQ(reply, std::vector<std::uint8_t>(10, 0xEE));
}

TEST_F(USBCommunicationTest, EmptyReplyReportsNoBytes) {
    // The printer sends a packet that is only a header. That is a valid reply of zero bytes,
    // unlike a time-out, which also reports size 0 but returns an error.
    printer->replies[BytesOf("e")] = D4Bytes{};
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(10);
    ASSERT_EQ(Command(BytesOf("e"), reply), PIF_OK);
    EXPECT_EQ(lastReplySize, 0);
}

TEST_F(USBCommunicationTest, StatusRecordThroughTheControlChannel) {
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> buffer(64);
    std::int32_t size = 64;
    ASSERT_EQ(handle.GetStatus(&size, buffer.data()), PIF_OK);
    // GetStatus uses size both ways: the room in the buffer going in, the length of the record
    // coming out.
    ASSERT_EQ(size, static_cast<std::int32_t>(printer->controlStatus.size()));
    EXPECT_EQ(D4Bytes(buffer.begin(), buffer.begin() + size), printer->controlStatus);
    ASSERT_EQ(printer->commands.size(), 1u);
    // The status is fetched with an ordinary five-byte command, sent once.
    EXPECT_EQ(printer->commands[0], BytesOf("st\x01\x00\x01"s));
}

TEST_F(USBCommunicationTest, StatusLargerThanTheBufferCopiesNothing) {
    printer->controlStatus = BytesOf(std::string(100, 's'));
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> buffer(16, 0xEE);
    std::int32_t size = 16;
    EXPECT_EQ(handle.GetStatus(&size, buffer.data()), PIF_ERR_BUFFER);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(16, 0xEE));
}

TEST_F(USBCommunicationTest, RemoteBlockReopensOnThePrinterInterfaceAndBack) {
    printer->replies[BytesOf("BLOCK")] = BytesOf("BLOCK-REPLY");
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(64);
    // The vendor interface was opened with the control channel only, so the handle has to move to
    // the printer interface for the block and return afterwards.
    ASSERT_EQ(Remote(BytesOf("BLOCK"), &reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "BLOCK-REPLY");
    ASSERT_EQ(printer->blocks.size(), 1u);
    EXPECT_EQ(printer->blocks[0], BytesOf("BLOCK"));
    EXPECT_FALSE(printer->DataPacketsOn(usbfake::kDataSocket).empty());

    // Each move releases and closes before it opens again. The kernel driver is detached before
    // interface 1 is claimed, since the claim would otherwise be busy, and attached again after
    // the release.
    const std::vector<std::string> expected = {
        "open",      "claim 0",  "alt 0 0",                                     // vendor
        "release 0", "close",    "open",    "detach 1", "claim 1", "alt 1 0",   // printer
        "release 1", "attach 1", "close",   "open",     "claim 0", "alt 0 0"};  // vendor
    EXPECT_EQ(Events(), expected);
    EXPECT_TRUE(handle.IsOpen());
    // A limit of 0 shows that the data channel is not open on the vendor interface after the
    // return.
    EXPECT_EQ(handle.transport()->data().packetSizeLimit, 0);
    EXPECT_EQ(printer->violations, 0);
}

TEST_F(USBCommunicationTest, RemoteBlockWhoseStatusAnswerComesFirst) {
    // The printer sends its status answer ahead of the block's reply, and only the reply may reach
    // the caller.
    printer->statusFirst = true;
    printer->replies[BytesOf("B")] = BytesOf("R");
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(64);
    ASSERT_EQ(Remote(BytesOf("B"), &reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "R");
}

TEST_F(USBCommunicationTest, RemoteBlockWithoutReplyWantedIsNotFollowedByARead) {
    ASSERT_TRUE(Open());
    // Taken after the open, so that only credit granted for the block would show as a difference.
    const int creditsBefore = printer->CountCommand(D4Wire::Command::kCredit);
    ASSERT_EQ(Remote(BytesOf("FIRE"), nullptr, PelokSendRecord::kNoReply), PIF_OK);
    ASSERT_EQ(printer->blocks.size(), 1u);
    EXPECT_EQ(printer->blocks[0], BytesOf("FIRE"));  // no "ST" request inside
    // The printer can send data only on credit, so an unchanged count means the host invited no
    // answer.
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCredit), creditsBefore);
}

TEST_F(USBCommunicationTest, RemoteBlockWithoutReplyBufferWaitsForTheStatusAnswer) {
    ASSERT_TRUE(Open());
    // With a real time-out and no buffer the call still waits: the printer's status answer tells
    // it that the block was handled. One credit is enough for that single answer.
    ASSERT_EQ(Remote(BytesOf("SET"), nullptr, 1000), PIF_OK);
    ASSERT_EQ(printer->blocks.size(), 1u);
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCredit), 1);
}

TEST_F(USBCommunicationTest, RemoteBlockLongerThanOnePacketIsSentWhole) {
    // A limit of 256 leaves 250 payload bytes a packet, so the text alone fills four packets
    // before the enter and exit sequences are added. The channel opens with one credit, so the
    // host must request more on the way.
    printer->dataLimit = 0x100;
    std::string text(1000, 'b');
    printer->replies[BytesOf(text)] = BytesOf("done");
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(16);
    ASSERT_EQ(Remote(BytesOf(text), &reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "done");
    EXPECT_EQ(printer->blocks.at(0), BytesOf(text));
    EXPECT_EQ(printer->violations, 0);
}

TEST_F(USBCommunicationTest, PrinterInterfaceOnlyWorksWithBothChannelsWithoutReopening) {
    PrinterInterfaceOnly();
    printer->replies[BytesOf("B")] = BytesOf("R");
    // The record tells the handle that there is no vendor interface, so both channels are opened
    // at once.
    ASSERT_TRUE(Open(true));
    EXPECT_EQ(handle.transport()->data().socket, usbfake::kDataSocket);
    EXPECT_EQ(handle.transport()->data().packetSizeLimit, 0x1000);
    std::vector<std::uint8_t> reply(16);
    ASSERT_EQ(Remote(BytesOf("B"), &reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "R");
    // The list still holds just the events of the open, so the block caused no release or second
    // claim.
    EXPECT_EQ(Events(), (std::vector<std::string>{"open", "detach 1", "claim 1", "alt 1 0"}));

    handle.Close();
    // One close for each of the two channels.
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCloseChannel), 2);
    EXPECT_EQ(printer->CountEvent("attach 1"), 1);
}

TEST_F(USBCommunicationTest, UnsolicitedStatusBlockIsDroppedBeforeTheReply) {
    PrinterInterfaceOnly();
    printer->replies[BytesOf("cmd")] = BytesOf("answer");
    ASSERT_TRUE(Open(true));
    // This text comes raw, without a packet header. Taken as a header, its third and fourth bytes
    // 'D' and 'C' would announce 0x4443 = 17475 bytes, so the host must recognize the block and
    // drop it to find the reply behind it.
    printer->unsolicitedBlock = {'@', 'B',  'D',  'C', ' ', 'S', 'T',
                                 '2', '\r', '\n', 2,   0,   'z', 'z'};
    std::vector<std::uint8_t> reply(16);
    ASSERT_EQ(Command(BytesOf("cmd"), reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "answer");
}

TEST_F(USBCommunicationTest, PrinterGrantingNoCreditFailsAfterTenSeries) {
    // The channel opens without credit and each request is answered with a grant of 0, so the host
    // can never send its command.
    printer->initialCredit = 0;
    printer->creditGrant = 0;
    ASSERT_TRUE(Open());
    std::vector<std::uint8_t> reply(16);
    EXPECT_EQ(Command(BytesOf("x"), reply), PIF_ERR_COMMUNICATION);
    // Ten series of ten requests make 100. Each series ends with closing and reopening the
    // channel, which gives 10 closes and, with the first open, 11 opens.
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCreditRequest), 100);
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCloseChannel), 10);
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kOpenChannel), 11);
    // Without credit not even one data packet may leave the host.
    EXPECT_TRUE(printer->DataPacketsOn(usbfake::kControlSocket).empty());
}

TEST_F(USBCommunicationTest, CreditSeriesReopenTheDataChannelOfAReopenedHandle) {
    PrinterInterfaceOnly();
    printer->initialCredit = 0;
    printer->creditGrant = 0;
    ASSERT_TRUE(Open(true));
    EXPECT_EQ(Remote(BytesOf("B"), nullptr, PelokSendRecord::kNoReply), PIF_ERR_COMMUNICATION);
    // Both channels closed and reopened in each of the ten series.
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kCloseChannel), 20);
    // Two opens at the start and two in each of the ten series make 22.
    EXPECT_EQ(printer->CountCommand(D4Wire::Command::kOpenChannel), 22);
}

TEST_F(USBCommunicationTest, ReopeningAroundARemoteBlockFails) {
    // Only the vendor interface exists, so opening succeeds but the move to the printer interface
    // for the block finds nothing to claim.
    printer->config.altSettings = {usbfake::VendorSetting()};
    ASSERT_TRUE(Open());
    EXPECT_EQ(Remote(BytesOf("B"), nullptr, PelokSendRecord::kNoReply), PIF_ERR_DEVICE);
    // The failed move leaves the handle closed, and later calls report that it is not open.
    EXPECT_FALSE(handle.IsOpen());
    std::vector<std::uint8_t> reply(16);
    EXPECT_EQ(Command(BytesOf("x"), reply), PIF_ERR_NOT_OPEN);
}

TEST_F(USBCommunicationTest, EndpointsComeFromTheSelectedAlternateSetting) {
    // Setting 0 can only print; setting 1 talks both ways. An interrupt
    // endpoint is no bulk endpoint.
    printer->config.altSettings = {
        usbfake::Setting(1, 0, 0x07, 0x01, {{0x02, usbfake::kBulk}}),
        usbfake::Setting(
            1, 1, 0x07, 0x01,
            {{0x03, usbfake::kBulk}, {0x83, usbfake::kBulk}, {0x85, usbfake::kInterrupt}}),
        usbfake::Setting(1, 2, 0x07, 0x01, {{0x04, usbfake::kBulk}}),
    };
    printer->replies[BytesOf("c")] = BytesOf("r");
    ASSERT_TRUE(Open(true));
    // Setting 1 is the only one with bulk endpoints in both directions. The fake refuses endpoints
    // that are not in the selected setting, so the exchange below also proves that 0x03 and 0x83
    // are used.
    EXPECT_EQ(printer->CountEvent("alt 1 1"), 1);
    std::vector<std::uint8_t> reply(16);
    ASSERT_EQ(Command(BytesOf("c"), reply), PIF_OK);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "r");
}

TEST_F(USBCommunicationTest, OutTransfersAreRetried) {
    // The first 29 OUT transfers time out without taking any bytes, so the open succeeds only if
    // the host goes on to a thirtieth.
    printer->failOutTransfers = 29;
    EXPECT_TRUE(Open());
}

TEST_F(USBCommunicationTest, DeviceListsAreFreed) {
    // With three printers on the bus each listing creates three device objects, so lists that were
    // kept would add up to nine after three rounds.
    bus->printers.push_back(std::make_shared<FakePrinter>());
    bus->printers.back()->serial = "OTHER";
    bus->printers.push_back(std::make_shared<FakePrinter>());
    bus->printers.back()->serial = "THIRD";
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Open());
        handle.Close();
    }
    // Only the latest list is held; earlier ones are gone.
    EXPECT_EQ(bus->LiveDevices(), 3);
    // The context is created once and used again by the later opens.
    EXPECT_EQ(bus->contextsCreated, 1);
    {
        USBCommunication other(bus);
        // The second handle holds a list of its own, so three more objects are alive until it is
        // destroyed.
        ASSERT_EQ(other.Open(&record), &other);
        EXPECT_EQ(bus->LiveDevices(), 6);
    }
    // A destroyed handle frees its list.
    EXPECT_EQ(bus->LiveDevices(), 3);
}

}  // namespace
