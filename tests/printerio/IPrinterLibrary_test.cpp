/*
 * Checks how a library object built from a printer name gets its PIF record: construction looks up
 * the printer's row and copies the option column, a byte image of the record, into its context.
 * The tests write rows into a scratch management database first and build the library afterwards,
 * since the record is expected to be there without a separate Initialize call. The database path
 * is process-wide state, so the fixture points it at its own database before each test body runs.
 */
#include "printerio/IPrinterLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

#include "db/VerrinDBAccessor.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/support/ScratchLog.h"

namespace {

using printerIO::IPrinterLibrary;

// A USB record gets an empty address; the other interface types get a loopback one.
_tagPIF_PRINTER_ Record(std::int32_t interfaceType, const std::string& manufacturer,
                        const std::string& model) {
    _tagPIF_PRINTER_ r;
    r.kind = _tagPIF_PRINTER_::kLibraryKind;
    r.interfaceType = interfaceType;
    SetPifText(r.manufacturer, manufacturer);
    SetPifText(r.model, model);
    SetPifText(r.address, interfaceType == PifInterface::kUsb ? "" : "127.0.0.7");
    SetPifText(r.identity, "X4PL000001");
    return r;
}

class IPrinterLibraryTest : public ::testing::Test {
protected:
    IPrinterLibraryTest() { SetDBPath(shared_.Path()); }

    void Insert(const std::string& name, const testdb::Bytes& option) {
        // The model text of the row is the same for each insert, so a test that expects another
        // model, such as VT-D4700, can pass only if the value comes from the option bytes.
        shared_.InsertPrinter(name, "X", "ZELKO VT-K4700 Series", 0, option, {});
    }

    testdb::ManagementDatabase shared_;
    testutil::ScratchLog log_;
};

TEST_F(IPrinterLibraryTest, LoadsTheStoredRecordOfItsPrinter) {
    const auto lan = Record(PifInterface::kIpv6, "ZELKO", "VT-K4700 Series");
    // A second row with a different record shows that the row is chosen by name and not by
    // position.
    Insert("Other", PifPrinterToBytes(Record(PifInterface::kUsb, "ZELKO", "wrong")));
    Insert("Printer", PifPrinterToBytes(lan));
    IPrinterLibrary library{zelko::String("Printer")};
    const printerIO::PrinterLibraryContext* c = library.GetContext();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->utf8Name, "Printer");
    EXPECT_EQ(PifPrinterToBytes(c->record), PifPrinterToBytes(lan));
    // Loading the record opens no connection to the printer.
    EXPECT_EQ(c->connection, nullptr);
    EXPECT_EQ(library.CheckReady(), PIOErr::OK);
}

TEST_F(IPrinterLibraryTest, PrinterWithoutRowKeepsTheZeroRecord) {
    IPrinterLibrary library{zelko::String("Unknown")};
    EXPECT_EQ(library.Initialize(zelko::String("Unknown")), PIOErr::OK);
    // 788 is the length of the record's byte image; a missing row counts as success and leaves all
    // of those bytes zero.
    EXPECT_EQ(PifPrinterToBytes(library.GetContext()->record), testdb::Bytes(788, 0));
    EXPECT_EQ(library.CheckReady(), PIOErr::OK);
}

TEST_F(IPrinterLibraryTest, OptionOfAnotherLengthIsTakenAsFarAsItGoes) {
    auto image = PifPrinterToBytes(Record(PifInterface::kIpv4, "ZELKO", "VT-K4700 Series"));
    auto shortImage = testdb::Bytes(image.begin(), image.begin() + 200);  // up to the model
    auto longImage = image;
    // The stored image grows from 788 to 900 bytes; the 112 extra bytes of 0xAB must be dropped
    // without changing the record.
    longImage.resize(900, 0xAB);
    Insert("Short", shortImage);
    Insert("Long", longImage);

    IPrinterLibrary shortLibrary{zelko::String("Short")};
    const _tagPIF_PRINTER_& s = shortLibrary.GetContext()->record;
    EXPECT_EQ(s.interfaceType, PifInterface::kIpv4);
    EXPECT_EQ(GetPifText(s.manufacturer), "ZELKO");
    EXPECT_EQ(GetPifText(s.address), "");  // beyond the stored bytes: zero
    EXPECT_EQ(GetPifText(s.identity), "");

    IPrinterLibrary longLibrary{zelko::String("Long")};
    EXPECT_EQ(PifPrinterToBytes(longLibrary.GetContext()->record), image);
}

TEST_F(IPrinterLibraryTest, DatabaseFailuresAreFatalAndLogged) {
    // This database can be opened but has no tables, so the read fails; the path used further down
    // lies in a directory that does not exist, so there the open itself fails.
    testdb::ManagementDatabase empty(testdb::ManagementDatabase::Tables::None);
    SetDBPath(empty.Path());
    IPrinterLibrary library{zelko::String("Printer")};
    EXPECT_EQ(library.Initialize(zelko::String("Printer")), PIOErr::Fatal);
    EXPECT_TRUE(log_.Has("Initialize", "Error: Cannot read Database"));
    const std::string missing = empty.Directory() + "/none/database.db";
    SetDBPath(missing);
    EXPECT_EQ(library.Initialize(zelko::String("Printer")), PIOErr::Fatal);
    EXPECT_TRUE(log_.Has("Initialize", "Error: Cannot open Database " + missing));
    // The name is kept all the same.
    EXPECT_EQ(library.CheckReady(), PIOErr::OK);
}

TEST_F(IPrinterLibraryTest, ModelNameOfTheStoredRecord) {
    struct Case {
        const char* name;
        _tagPIF_PRINTER_ record;
        std::string model;
    };
    // Maker and model are joined with a space, but a model that already begins with the maker does
    // not get it twice. Without a maker the call still succeeds and replaces the old text with an
    // empty one.
    const Case cases[] = {
        {"LAN", Record(PifInterface::kIpv4, "ZELKO", "VT-K4700 Series"), "ZELKO VT-K4700 Series"},
        {"USB", Record(PifInterface::kUsb, "ZELKO", "ZELKO VT-D4700 Series"),
         "ZELKO VT-D4700 Series"},
        {"No maker", Record(PifInterface::kIpv4, "", "VT-K4700 Series"), ""},
    };
    for (const Case& c : cases) {
        Insert(c.name, PifPrinterToBytes(c.record));
        IPrinterLibrary library{zelko::String(c.name)};
        zelko::String model(L"untouched");
        EXPECT_EQ(library.GetModelName(model), PIOErr::OK);
        EXPECT_EQ(model.ToUtf8(), c.model) << c.name;
    }
}

TEST_F(IPrinterLibraryTest, NameThatCannotBeEncodedBecomesAQuestionMark) {
    // 0xD800 is a lone surrogate, which has no UTF-8 form.
    IPrinterLibrary library{zelko::String(std::wstring(1, static_cast<wchar_t>(0xD800)))};
    EXPECT_EQ(library.GetContext()->utf8Name, "?");
}

TEST_F(IPrinterLibraryTest, SendDataOnlyChecksTheBytes) {
    IPrinterLibrary library{zelko::String("Printer")};
    EXPECT_EQ(library.SendData({}), PIOErr::BadArguments);
    // The table has no row for this printer, so OK here does not depend on a stored record.
    EXPECT_EQ(library.SendData({0x1B, '@'}), PIOErr::OK);
    std::vector<std::uint8_t> id{1};
    EXPECT_EQ(IPrinterLibrary::GetStoredDeviceID(id), PIOErr::OK);
    EXPECT_EQ(library.ReservedOperation(), PIOErr::NotImplemented);
}

}  // namespace
