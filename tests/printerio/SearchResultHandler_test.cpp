#include "printerio/SearchResultHandler.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>

#include "db/VerrinDBAccessor.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/printerio/pelok/LanRecord.h"
#include "tests/support/ScratchLog.h"

namespace {

using printerIO::PrinterVO;
using printerIO::SearchResultHandler;

// The supported-model list is built once per process, so every test of this
// program shares one model directory.
const std::string& ModelDirectory() {
    static const std::string* dir = [] {
        auto* d = new std::string(testutil::MakeScratchDirectory("verrin-models") + "/Model");
        for (const char* name : {"VT-K4700_Series", "VT-D4700_Series", "Common"}) {
            boost::filesystem::create_directories(*d + "/" + name);
        }
        std::ofstream(*d + "/VT-K2700_Series");  // a file, not a model
        return d;
    }();
    return *dir;
}

_tagPIF_PRINTER_ LanRecord(const std::string& model, const std::string& address,
                           const std::string& identity) {
    _tagPIF_PRINTER_ r = testutil::LanRecord(address, identity, model);
    SetPifText(r.macAddress, "0026AB000001");
    return r;
}

_tagPIF_PRINTER_ UsbRecord(const std::string& manufacturer, const std::string& product,
                           const std::string& serial, int noVendorInterface) {
    _tagPIF_PRINTER_ r;
    r.kind = _tagPIF_PRINTER_::kLibraryKind;
    r.interfaceType = PifInterface::kUsb;
    SetPifText(r.manufacturer, manufacturer);
    SetPifText(r.model, product);
    SetPifText(r.serialNumber, serial);
    r.noVendorInterface = noVendorInterface;
    r.vendorId = 0x1234;
    r.productId = 0x0042;
    return r;
}

TEST(FoundPrinterTest, TextsAndConnectionTypeFollowTheRecord) {
    struct Case {
        _tagPIF_PRINTER_ record;
        std::string id, model, address;
        std::int32_t type;
    };
    const Case cases[] = {
        {LanRecord("VT-K4700 Series", "127.0.0.5", "X4PL000001"), "ZELKO VT-K4700 Series 127.0.0.5",
         "ZELKO VT-K4700 Series", "127.0.0.5", 257},
        {UsbRecord("Zelko Corp.", "ZELKO VT-D4700 Series", "SN0001", 0),
         "ZELKO VT-D4700 Series SN0001", "ZELKO VT-D4700 Series", "", 258},
        {UsbRecord("ZELKO", "VT-K4700 Series", "SN0002", 1), "ZELKO VT-K4700 Series SN0002",
         "ZELKO VT-K4700 Series", "", 290},
        // "ZELKO" without the space is not the maker's prefix.
        {UsbRecord("ACME", "ZELKOVT", "7", 0), "ACME ZELKOVT 7", "ACME ZELKOVT", "", 258},
    };
    for (const Case& c : cases) {
        const PrinterVO vo = printerIO::MakeFoundPrinter(c.record);
        EXPECT_EQ(vo.id.ToUtf8(), c.id);
        EXPECT_EQ(vo.model.ToUtf8(), c.model);
        EXPECT_EQ(vo.address.ToUtf8(), c.address);
        EXPECT_EQ(vo.connectionType, c.type) << c.id;
        EXPECT_FALSE(vo.refresh);
        EXPECT_TRUE(vo.alias.empty());
        EXPECT_TRUE(vo.texts.empty());
    }
}

TEST(SupportedModelsTest, SubdirectoriesButCommonWithSpacesForUnderscores) {
    std::vector<std::string> models;
    ASSERT_TRUE(printerIO::ReadSupportedModels(ModelDirectory(), models));
    std::sort(models.begin(), models.end());
    EXPECT_EQ(models, (std::vector<std::string>{"ZELKO VT-D4700 Series", "ZELKO VT-K4700 Series"}));
}

TEST(SupportedModelsTest, MissingDirectoryCannotBeRead) {
    std::vector<std::string> models{"kept"};
    EXPECT_FALSE(printerIO::ReadSupportedModels(ModelDirectory() + "/none", models));
}

class SearchResultHandlerTest : public ::testing::Test {
protected:
    SearchResultHandlerTest() { SetDBPath(shared_.Path()); }

    // The stored row's columns: printer_id, model, interface_type, option,
    // alias, media_id, rowid.
    std::vector<testdb::Cell> Row(const std::string& name) {
        const testdb::Rows rows = shared_.Query(
            "SELECT printer_id, model, interface_type, option, alias, media_id, rowid "
            "FROM printers WHERE name = '" +
            name + "'");
        return rows.empty() ? std::vector<testdb::Cell>{} : rows[0];
    }

    static std::string Image(const _tagPIF_PRINTER_& r) {
        const auto bytes = PifPrinterToBytes(r);
        return std::string(bytes.begin(), bytes.end());
    }

    testdb::ManagementDatabase shared_;
    SearchResultHandler handler_{ModelDirectory()};
    testutil::ScratchLog log_;
};

TEST_F(SearchResultHandlerTest, SupportedPrinterIsStoredWithItsConnectionRecord) {
    const auto lan = LanRecord("VT-K4700 Series", "127.0.0.5", "X4PL000001");
    const auto usb = UsbRecord("ZELKO", "VT-K4700 Series", "SN0002", 1);
    EXPECT_EQ(handler_(&lan), 1);
    EXPECT_EQ(handler_(&usb), 1);

    const auto lanRow = Row("ZELKO VT-K4700 Series 127.0.0.5");
    ASSERT_FALSE(lanRow.empty());
    EXPECT_EQ(lanRow[0], "X4PL000001");
    EXPECT_EQ(lanRow[1], "ZELKO VT-K4700 Series");
    EXPECT_EQ(lanRow[2], "0");
    EXPECT_EQ(lanRow[3], Image(lan));
    EXPECT_EQ(lanRow[3]->size(), 788u);
    EXPECT_EQ(lanRow[4], std::nullopt);  // the management program's column
    EXPECT_EQ(lanRow[5], std::nullopt);  // no media ID yet
    const auto usbRow = Row("ZELKO VT-K4700 Series SN0002");
    ASSERT_FALSE(usbRow.empty());
    EXPECT_EQ(usbRow[2], "2");  // USB without the vendor interface
    EXPECT_EQ(usbRow[3], Image(usb));
    EXPECT_EQ(handler_.Found().size(), 2u);
}

TEST_F(SearchResultHandlerTest, UnsupportedModelIsReportedButNotStored) {
    const auto other = LanRecord("VT-K2700 Series", "127.0.0.6", "X2");
    EXPECT_EQ(handler_(&other), 1);
    EXPECT_EQ(shared_.Count("printers"), 0);
    ASSERT_EQ(handler_.Found().size(), 1u);
    EXPECT_EQ(handler_.Found()[0].model.ToUtf8(), "ZELKO VT-K2700 Series");
}

TEST_F(SearchResultHandlerTest, UnchangedPrinterIsNotWritten) {
    // A write would store the found record, so the option tells whether the
    // row was written.
    const auto stored = LanRecord("VT-K4700 Series", "127.0.0.5", "X4PL000001");
    const std::string name = "ZELKO VT-K4700 Series 127.0.0.5";
    shared_.InsertPrinter(name, "X4PL000001", "ZELKO VT-K4700 Series", 0, PifPrinterToBytes(stored),
                          {0x0A, 0x01}, std::string("mine"));

    auto same = stored;
    SetPifText(same.macAddress, "FFFFFFFFFFFF");  // not compared
    EXPECT_EQ(handler_(&same), 1);
    EXPECT_EQ(Row(name)[3], Image(stored));

    auto noIdentity = stored;
    SetPifText(noIdentity.identity, "");  // an empty identity is never a change
    EXPECT_EQ(handler_(&noIdentity), 1);
    EXPECT_EQ(Row(name)[3], Image(stored));
}

// A changed printer's row is updated in place: the found fields are written,
// the stored media ID and the management program's columns stay.
TEST_F(SearchResultHandlerTest, ChangedAddressRewritesTheFoundFieldsAndKeepsTheOtherColumns) {
    const auto moved = LanRecord("VT-K4700 Series", "127.0.0.9", "X4PL000001");
    const std::string name = "ZELKO VT-K4700 Series 127.0.0.5";
    shared_.InsertPrinter(name, "X4PL000001", "ZELKO VT-K4700 Series", 0, PifPrinterToBytes(moved),
                          {0x0A, 0x01}, std::string("mine"));
    const auto before = Row(name);

    auto found = LanRecord("VT-K4700 Series", "127.0.0.5", "");  // no identity this time
    EXPECT_EQ(handler_(&found), 1);
    const auto row = Row(name);
    EXPECT_EQ(row[0], "X4PL000001");  // an empty identity keeps the stored one
    EXPECT_EQ(row[1], "ZELKO VT-K4700 Series");
    EXPECT_EQ(row[2], "0");
    EXPECT_EQ(row[3], Image(found));
    EXPECT_EQ(row[4], "mine");
    EXPECT_EQ(row[5], std::string("\x0A\x01", 2));
    EXPECT_EQ(row[6], before[6]);  // the same row, not a new one
    EXPECT_EQ(shared_.Count("printers"), 1);
}

// A printer not yet stored goes in as a new row: when a rule of the
// management program's own schema (here one row per identity) refuses it,
// the write fails and the row the rule protects stays.
TEST_F(SearchResultHandlerTest, ANewRowTheSchemaRefusesFailsAndLeavesTheStoredRow) {
    shared_.Exec("CREATE UNIQUE INDEX one_row_per_identity ON printers(printer_id)");
    const auto stored = LanRecord("VT-K4700 Series", "127.0.0.5", "X4PL000001");
    const std::string name = "ZELKO VT-K4700 Series 127.0.0.5";
    shared_.InsertPrinter(name, "X4PL000001", "ZELKO VT-K4700 Series", 0, PifPrinterToBytes(stored),
                          {0x0A}, std::string("mine"));

    // The same identity at another address: another name, so a new row.
    const auto elsewhere = LanRecord("VT-K4700 Series", "127.0.0.9", "X4PL000001");
    EXPECT_EQ(handler_(&elsewhere), 0);
    EXPECT_TRUE(log_.Has("operator()", "Error: Cannot write Database")) << log_.Text();
    EXPECT_EQ(shared_.Count("printers"), 1);
    const auto row = Row(name);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row[3], Image(stored));
    EXPECT_EQ(row[4], "mine");
    EXPECT_EQ(row[5], std::string("\x0A"));
}

TEST_F(SearchResultHandlerTest, ChangedIdentityOrInterfaceRewritesTheRow) {
    const auto usb = UsbRecord("ZELKO", "VT-K4700 Series", "SN0002", 0);
    const std::string name = "ZELKO VT-K4700 Series SN0002";
    shared_.InsertPrinter(name, "", "ZELKO VT-K4700 Series", 2, PifPrinterToBytes(usb), {0x07},
                          std::string("mine"));
    EXPECT_EQ(handler_(&usb), 1);  // interface type 1 now, not 2
    EXPECT_EQ(Row(name)[2], "1");
    EXPECT_EQ(Row(name)[4], "mine");
    EXPECT_EQ(Row(name)[5], std::string("\x07"));

    const auto lan = LanRecord("VT-K4700 Series", "127.0.0.5", "NEW");
    shared_.InsertPrinter("ZELKO VT-K4700 Series 127.0.0.5", "OLD", "ZELKO VT-K4700 Series", 0,
                          PifPrinterToBytes(lan), {0x0B}, std::string("theirs"));
    EXPECT_EQ(handler_(&lan), 1);
    const auto row = Row("ZELKO VT-K4700 Series 127.0.0.5");
    EXPECT_EQ(row[0], "NEW");
    EXPECT_EQ(row[4], "theirs");
    EXPECT_EQ(row[5], std::string("\x0B"));
}

TEST_F(SearchResultHandlerTest, DatabaseFailureStopsTheSearch) {
    testdb::ManagementDatabase empty(testdb::ManagementDatabase::Tables::None);
    SetDBPath(empty.Path());
    const auto lan = LanRecord("VT-K4700 Series", "127.0.0.5", "X4PL000001");
    EXPECT_EQ(handler_(&lan), 0);
    EXPECT_TRUE(log_.Has("operator()", "Error: Cannot read Database"));

    SetDBPath(empty.Directory() + "/missing/database.db");
    EXPECT_EQ(handler_(&lan), 0);
    EXPECT_TRUE(log_.Has(
        "operator()", "Error: Cannot open Database " + empty.Directory() + "/missing/database.db"));
    EXPECT_EQ(handler_.Found().size(), 2u);  // still reported
}

// The management program keeps a write transaction open: the handler's
// write waits its busy time, fails cleanly and stops the search; once the
// management program has committed, the next found printer is stored.
TEST_F(SearchResultHandlerTest, AWriteDuringTheManagementProgramsTransactionFailsCleanly) {
    const testdb::ScopedBusyTimeout busy(100);
    const auto lan = LanRecord("VT-K4700 Series", "127.0.0.5", "X4PL000001");
    {
        testdb::LockHolder holder(shared_.Path(), testdb::LockHolder::Lock::Reserved);
        holder.Hold();
        EXPECT_EQ(handler_(&lan), 0);
        EXPECT_TRUE(log_.Has("operator()", "Error: Cannot open Database " + shared_.Path()));
        holder.Release();
        holder.Join();
    }
    EXPECT_EQ(shared_.Count("printers"), 0);
    EXPECT_EQ(shared_.Count("accounting"), 1);  // the holder's own write is kept
    EXPECT_EQ(handler_(&lan), 1);
    EXPECT_EQ(Row("ZELKO VT-K4700 Series 127.0.0.5")[3], Image(lan));
}

TEST_F(SearchResultHandlerTest, EndOfSearchStopsAndClearsSearching) {
    EXPECT_TRUE(handler_.Searching());
    EXPECT_EQ(handler_(nullptr), 0);
    EXPECT_FALSE(handler_.Searching());
}

TEST_F(SearchResultHandlerTest, ErrorsAreLoggedAndTheSearchGoesOn) {
    EXPECT_EQ(printerIO::LogSearchError(PIF_ERR_COMMUNICATION), 1);
    EXPECT_TRUE(log_.Has("operator()", "Error: Printer search error : -10000"));
}

}  // namespace
