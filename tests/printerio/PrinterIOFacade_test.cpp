/*
 * Checks the facade through which callers reach a printer: locking by name, requests, the stored
 * and the open printer's address, device ID parsing, file sending, the local MAC address and the
 * device search. Most facade tests build a facade from a name in the fixture's scratch database,
 * lock it and then look at the result codes. Lock succeeds without opening the printer; the
 * requests open it, so a printer that cannot be opened shows up there as NotOpen. Output arguments
 * are often filled with "untouched" beforehand to show that a failing call leaves them alone.
 */
#include "printerio/PrinterIOFacade.h"

#include "printerio/IPrinterLibrary.h"

#include <gtest/gtest.h>

#include <fstream>

#include "db/VerrinDBAccessor.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/printerio/pelok/LanRecord.h"
#include "tests/support/ScratchLog.h"

namespace {

using printerIO::PrinterIOFacade;

testdb::Bytes LanOption(const std::string& address) {
    return PifPrinterToBytes(testutil::LanRecord(address, "X4PL000001"));
}

// Sets no address, so the address tests can tell a USB printer from a LAN one.
testdb::Bytes UsbOption() {
    _tagPIF_PRINTER_ r;
    r.kind = _tagPIF_PRINTER_::kLibraryKind;
    r.interfaceType = PifInterface::kUsb;
    SetPifText(r.manufacturer, "ZELKO");
    SetPifText(r.model, "ZELKO VT-K4700 Series");
    SetPifText(r.serialNumber, "SN0001");
    return PifPrinterToBytes(r);
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(DeviceIdValueTest, ValueRunsFromTheKeyToTheNextSemicolonOrTheEnd) {
    struct Case {
        std::string deviceId;
        const char* key;
        PIOErr rc;
        std::string value;  // "untouched" when the output must stay as it was
    };
    // In "XDES:inside;DES:proper;" the key is first found at offset 1, within XDES:, so the value
    // runs from offset 5 up to the semicolon at offset 11 and gives "inside". An empty value
    // before a semicolon is a success, while a key with no byte after it is an error. The byte
    // 0xFF is not valid UTF-8 and becomes a question mark.
    const Case cases[] = {
        {"MFG:ZELKO;MDL:VT-K4700 Series;DES:ZELKO VT-K4700;RID:03;", "DES:", PIOErr::OK,
         "ZELKO VT-K4700"},
        {"MFG:ZELKO;RID:03;", "RID:", PIOErr::OK, "03"},
        {"MFG:ZELKO;DES:ZELKO VT-K4700", "DES:", PIOErr::OK, "ZELKO VT-K4700"},  // last field
        {"MFG:ZELKO;DES:;", "DES:", PIOErr::OK, ""},
        {"XDES:inside;DES:proper;", "DES:", PIOErr::OK, "inside"},  // byte search, first hit
        {"DES:\xff;", "DES:", PIOErr::OK, "?"},
        {"MFG:ZELKO;DES:", "DES:", PIOErr::PrinterReply, "untouched"},  // key ends the bytes
        {"MFG:ZELKO;DES:x;", "RID:", PIOErr::PrinterReply, "untouched"},
        {"", "DES:", PIOErr::PrinterReply, "untouched"},
    };
    for (const Case& c : cases) {
        zelko::String value(L"untouched");
        EXPECT_EQ(printerIO::FindDeviceIdValue(Bytes(c.deviceId), c.key, value), c.rc)
            << c.deviceId;
        EXPECT_EQ(value.ToUtf8(), c.value) << c.deviceId;
    }
}

TEST(DeviceIdValueTest, DeviceIdWithNulBytesIsSearchedWhole) {
    // The NUL stands before the key, so a search that treated the bytes as a C string would stop
    // at offset 4 and miss it. The field has no closing semicolon, so its value runs to the end.
    std::vector<std::uint8_t> id = {'M', 'F', 'G', ':', 0, ';'};
    const auto tail = Bytes("DES:after the NUL");
    id.insert(id.end(), tail.begin(), tail.end());
    zelko::String value;
    EXPECT_EQ(printerIO::FindDeviceIdValue(id, "DES:", value), PIOErr::OK);
    EXPECT_EQ(value.ToUtf8(), "after the NUL");
}

class PrinterIOFacadeTest : public ::testing::Test {
protected:
    // The four rows differ in what the option holds: a LAN record with an address, a LAN record
    // with an empty one, a USB record, and no bytes at all.
    PrinterIOFacadeTest() {
        SetDBPath(shared_.Path());
        shared_.InsertPrinter("LAN", "X4PL000001", "ZELKO VT-K4700 Series", 0,
                              LanOption("127.0.0.7"), {});
        shared_.InsertPrinter("LAN without address", "X4PL000002", "ZELKO VT-K4700 Series", 0,
                              LanOption(""), {});
        shared_.InsertPrinter("USB", "SN0001", "ZELKO VT-K4700 Series", 1, UsbOption(), {});
        shared_.InsertPrinter("No option", "", "", 0, {}, {});
    }

    testdb::ManagementDatabase shared_;
    testutil::ScratchLog log_;
};

TEST_F(PrinterIOFacadeTest, StoredAddressOfANamedPrinter) {
    struct Case {
        const char* name;
        PIOErr rc;
        std::string address;
    };
    // NoData means that the row exists but gives no LAN address; PrinterNotExists means that there
    // is no row. The static call needs neither a facade nor a lock.
    const Case cases[] = {
        {"LAN", PIOErr::OK, "127.0.0.7"},
        {"LAN without address", PIOErr::NoData, "untouched"},
        {"USB", PIOErr::NoData, "untouched"},
        {"No option", PIOErr::NoData, "untouched"},
        // A printer the table does not hold is no LAN printer.
        {"Unknown", PIOErr::PrinterNotExists, "untouched"},
    };
    for (const Case& c : cases) {
        zelko::String address(L"untouched");
        EXPECT_EQ(PrinterIOFacade::GetStoredIPAddressString(zelko::String(c.name), address), c.rc)
            << c.name;
        EXPECT_EQ(address.ToUtf8(), c.address) << c.name;
    }
}

TEST_F(PrinterIOFacadeTest, StoredAddressFailsFatallyOnAnUnreadableDatabase) {
    // First a database that opens but has no tables, then a path that cannot be opened: both are
    // Fatal, and the log text tells them apart.
    testdb::ManagementDatabase empty(testdb::ManagementDatabase::Tables::None);
    SetDBPath(empty.Path());
    zelko::String address(L"untouched");
    EXPECT_EQ(PrinterIOFacade::GetStoredIPAddressString(zelko::String("LAN"), address),
              PIOErr::Fatal);
    EXPECT_TRUE(log_.Has("GetIPAddressStringInternal", "Error: Cannot read Database"));

    const std::string missing = empty.Directory() + "/none/database.db";
    SetDBPath(missing);
    EXPECT_EQ(PrinterIOFacade::GetStoredIPAddressString(zelko::String("LAN"), address),
              PIOErr::Fatal);
    EXPECT_TRUE(log_.Has("GetIPAddressStringInternal", "Error: Cannot open Database " + missing));
    EXPECT_EQ(address.ToUtf8(), "untouched");
}

// The printer has a row with a full record, and still no device ID can be had without asking the
// printer.
TEST_F(PrinterIOFacadeTest, StoredDeviceIdIsNeverKept) {
    zelko::String description(L"untouched");
    EXPECT_EQ(PrinterIOFacade::GetStoredDeviceIDString(zelko::String("LAN"), description),
              PIOErr::PrinterReply);
    EXPECT_EQ(description.ToUtf8(), "untouched");
}

TEST_F(PrinterIOFacadeTest, EmptyNameLocksButIsNotOpen) {
    {
        PrinterIOFacade facade{zelko::String()};
        // NotOpen does not mean that the lock was refused: the facade holds the mutex of the empty
        // name until it is destroyed, so callers cannot take this code as "not locked".
        EXPECT_EQ(facade.Lock(), PIOErr::NotOpen);
        PrinterIOFacade other{zelko::String()};
        EXPECT_EQ(other.TryLock(), PIOErr::PrinterBusy);  // the mutex stays held
    }
    PrinterIOFacade later{zelko::String()};
    EXPECT_EQ(later.TryLock(), PIOErr::NotOpen);  // released with the first facade
}

TEST_F(PrinterIOFacadeTest, FacadeThatFoundThePrinterBusyReleasesNothing) {
    PrinterIOFacade holder{zelko::String("LAN")};
    ASSERT_EQ(holder.Lock(), PIOErr::OK);
    EXPECT_FALSE(holder.IsPrinterBusy());
    {
        // The inner block destroys the refused facade while the holder still has the lock. If its
        // destructor unlocked regardless, the third facade's TryLock below would succeed.
        PrinterIOFacade busy{zelko::String("LAN")};
        EXPECT_EQ(busy.TryLock(), PIOErr::PrinterBusy);
    }
    PrinterIOFacade third{zelko::String("LAN")};
    EXPECT_EQ(third.TryLock(), PIOErr::PrinterBusy);
    EXPECT_EQ(holder.Lock(), PIOErr::OK);  // held already: nothing to wait for
}

TEST_F(PrinterIOFacadeTest, PrinterMissingFromTheTableIsNeverOpened) {
    // A row with an empty option behaves like a missing row: the lock is granted, but there is no
    // record to open a printer from.
    for (const char* name : {"Unknown", "No option"}) {
        PrinterIOFacade facade{zelko::String(name)};
        EXPECT_EQ(facade.Lock(), PIOErr::OK) << name;
        EscpCommand request;
        request.type = CommandType::D4;
        request.bytes = {'d', 'i', 1, 0, 1};
        EscpCommand reply;
        EXPECT_EQ(facade.SendReceive(request, reply), PIOErr::NotOpen) << name;
        EXPECT_EQ(facade.GetStatus(reply), PIOErr::NotOpen) << name;
        zelko::String address(L"untouched");
        // The address query gives a code of its own here, PrinterNotSupported, where the requests
        // around it give NotOpen.
        EXPECT_EQ(facade.GetIPAddressString(address), PIOErr::PrinterNotSupported) << name;
        zelko::String description;
        EXPECT_EQ(facade.GetDeviceIDString(description), PIOErr::NotOpen) << name;
    }
}

TEST_F(PrinterIOFacadeTest, AddressOfTheOpenPrinter) {
    struct Case {
        const char* name;
        PIOErr rc;
        std::string address;
    };
    // An empty stored address is OK with empty text here, whereas the static
    // GetStoredIPAddressString reports NoData for the same row.
    const Case cases[] = {
        {"LAN", PIOErr::OK, "127.0.0.7"},
        {"LAN without address", PIOErr::OK, ""},
        {"USB", PIOErr::PrinterNotSupported, "untouched"},
    };
    for (const Case& c : cases) {
        PrinterIOFacade facade{zelko::String(c.name)};
        ASSERT_EQ(facade.Lock(), PIOErr::OK);
        zelko::String address(L"untouched");
        EXPECT_EQ(facade.GetIPAddressString(address), c.rc) << c.name;
        EXPECT_EQ(address.ToUtf8(), c.address) << c.name;
    }
}

TEST_F(PrinterIOFacadeTest, RequestTypesTheLibraryDoesNotSendAreBadCommands) {
    PrinterIOFacade facade{zelko::String("LAN")};
    ASSERT_EQ(facade.Lock(), PIOErr::OK);
    // An Snmp request is refused on these two paths even for a LAN printer; SendSnmp is the call
    // that takes that type, and it in turn refuses D4.
    for (CommandType type : {CommandType::Reply, CommandType::Escp, CommandType::Snmp}) {
        EscpCommand request;
        request.type = type;
        request.bytes = {0x1B, '@'};
        EscpCommand reply;
        EXPECT_EQ(facade.SendReceive(request, reply), PIOErr::BadCommand);
        EXPECT_EQ(facade.Send(request, true), PIOErr::BadCommand);
    }
    EscpCommand d4;
    d4.type = CommandType::D4;
    d4.bytes = {'d', 'i', 1, 0, 1};
    EscpCommand reply;
    EXPECT_EQ(facade.SendSnmp(d4, &reply), PIOErr::BadCommand);  // not an SNMP message

    // A locked USB facade can live beside the LAN one, as each name has a lock of its own.
    PrinterIOFacade usb{zelko::String("USB")};
    ASSERT_EQ(usb.Lock(), PIOErr::OK);
    EscpCommand snmp;
    snmp.type = CommandType::Snmp;
    snmp.bytes = {0x30, 0x00};
    // No USB device exists here: the open fails before the type is looked at.
    EXPECT_EQ(usb.SendSnmp(snmp, &reply), PIOErr::NotOpen);
}

TEST_F(PrinterIOFacadeTest, EmptyRequestListSendsNothing) {
    PrinterIOFacade facade{zelko::String("LAN")};
    ASSERT_EQ(facade.Lock(), PIOErr::OK);
    // The list starts with two entries so that the test can see it emptied: after the call there
    // are as many replies as requests, here none.
    std::vector<EscpCommand> replies(2);
    EXPECT_EQ(facade.SendReceiveAll({}, replies), PIOErr::OK);
    EXPECT_TRUE(replies.empty());
}

TEST_F(PrinterIOFacadeTest, SendFileChecksTheFile) {
    const std::string dir = testutil::MakeScratchDirectory("verrin-sendfile");
    std::ofstream(dir + "/empty");
    // The explicit length of 4 keeps the NUL, giving the bytes 0x1B, '@', 0 and 'x'. The temporary
    // stream closes at the end of the statement, so the data is in the file before SendFile reads
    // it.
    std::ofstream(dir + "/data", std::ios::binary) << std::string("\x1b@\0x", 4);
    PrinterIOFacade facade{zelko::String("LAN")};
    ASSERT_EQ(facade.Lock(), PIOErr::OK);
    EXPECT_EQ(facade.SendFile(zelko::String(dir + "/missing")), PIOErr::NoFile);
    EXPECT_EQ(facade.SendFile(zelko::String(dir + "/empty")), PIOErr::NoFile);
    // A directory exists but is not a file that can be sent, so it gets the same code as a missing
    // or an empty file.
    EXPECT_EQ(facade.SendFile(zelko::String(dir)), PIOErr::NoFile);  // a directory
    EXPECT_EQ(facade.SendFile(zelko::String(dir + "/data")), PIOErr::OK);
    boost::filesystem::remove_all(dir);
}

TEST(LocalMacTest, AddressOfAnInterfaceTheSystemLists) {
    // The starting byte must be replaced, not kept in front of the address, or the text built
    // below would match no interface.
    std::vector<std::uint8_t> mac{0xEE};
    ASSERT_EQ(printerIO::ReadLocalMac(mac), PIOErr::OK);
    // Never loopback's all-zero address.
    EXPECT_NE(std::count(mac.begin(), mac.end(), 0), static_cast<std::ptrdiff_t>(mac.size()));
    // Every interface's address as the kernel shows it in /sys.
    std::vector<std::string> known;
    for (const auto& entry : boost::filesystem::directory_iterator("/sys/class/net")) {
        std::ifstream in(entry.path().string() + "/address");
        std::string text;
        if (std::getline(in, text)) known.push_back(text);
    }
    std::string text;
    char part[4];
    for (std::size_t i = 0; i < mac.size(); ++i) {
        // Builds the form used under /sys, lower-case hex pairs with colons: the bytes 0x02, 0x42,
        // 0x0A give "02:42:0a". Four chars hold the colon, two digits and the closing NUL.
        std::snprintf(part, sizeof part, i == 0 ? "%02x" : ":%02x", mac[i]);
        text += part;
    }
    EXPECT_NE(std::find(known.begin(), known.end(), text), known.end()) << text;
}

}  // namespace

namespace {

// The path set here stays in force after the test, so a later test that needs a database must set
// its own, as the fixture's constructor does.
TEST(SearchDevicesTest, SearchWithoutCallbackStartsNothing) {
    // No database is set up: an attempt to read the stored addresses would fail.
    SetDBPath("/nonexistent/database.db");
    // The empty first argument is the missing callback; the search is refused although an address
    // is given.
    EXPECT_EQ(printerIO::PrinterIOFacade::SearchDevices({}, {"127.0.0.5"}, {}, true),
              PIOErr::BadArguments);
}

}  // namespace
