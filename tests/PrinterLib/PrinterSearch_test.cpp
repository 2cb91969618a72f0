/*
 * Checks how a line of the dummy-printer file is split into eight fields, and how reading the file
 * turns its lines into search entries and facades. The parser test passes literal lines straight
 * to ParseDummyPrinterLine. The fixture tests call ReadDummyPrinters in a scratch working
 * directory, then compare the vector it fills with what Facade::Find returns. The working
 * directory and the facades belong to the whole process, so the fixture sets up the one and clears
 * the other around each test.
 */
#include "PrinterLib/PrinterSearch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "PrinterLib/PrinterLibFacade.h"
#include "db/VerrinDBAccessor.h"
#include "tests/common/Scratch.h"
#include "tests/db/ManagementDatabase.h"

namespace PrinterLib {
namespace {

using Facade = PrinterLibFacade;

TEST(DummyPrinterLineTest, FieldsOfEachLine) {
    struct Case {
        const char* line;
        bool printer;
        DummyPrinterFields fields;
    };
    const Case cases[] = {
        {"", false, {}},
        {"#P,M,K,1.0,127.0.0.1,x,20,TCP", false, {}},
        {"P,M,K,1.0,127.0.0.1,x,20,TCP",
         true,
         {"P", "M", "K", "1.0", "127.0.0.1", "x", "20", "TCP"}},
        // Missing fields repeat the last one present.
        {"P,M,K", true, {"P", "M", "K", "K", "K", "K", "K", "K"}},
        {"P", true, {"P", "P", "P", "P", "P", "P", "P", "P"}},
        // Empty fields stay empty, also a trailing one that is repeated.
        {"P,,K,,,,,USB", true, {"P", "", "K", "", "", "", "", "USB"}},
        {"P,M,", true, {"P", "M", "", "", "", "", "", ""}},
        {",", true, {"", "", "", "", "", "", "", ""}},
        // A ninth field is ignored; the eighth runs to the next comma.
        {"P,M,K,1,A,x,20,TCP,more", true, {"P", "M", "K", "1", "A", "x", "20", "TCP"}},
        // Only a first "#" makes a comment; a carriage return is data.
        {" #P,M", true, {" #P", "M", "M", "M", "M", "M", "M", "M"}},
        {"P,M,K,1,A,x,20,TCP\r", true, {"P", "M", "K", "1", "A", "x", "20", "TCP\r"}},
    };
    for (const Case& c : cases) {
        DummyPrinterFields fields;
        // The assertion ends the test at the first line with a wrong verdict, so later cases do
        // not run; the streamed text names the culprit.
        ASSERT_EQ(ParseDummyPrinterLine(c.line, fields), c.printer) << c.line;
        // For a rejected line only the verdict counts: the empty field list in its case is a
        // filler and is not compared.
        if (c.printer) {
            EXPECT_EQ(fields, c.fields) << c.line;
        }
    }
}

// Runs in a scratch directory as the process's working directory, where
// the dummy-printer file is looked for.
class DummyPrinterTest : public ::testing::Test {
protected:
    DummyPrinterTest() : dir(testutil::MakeScratchDirectory("dummy")) {
        SetDBPath(shared.Path());
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer)) previous = buffer;
        // A constructor cannot use the ASSERT macros, so a failed change of directory is recorded
        // but the test body still runs.
        EXPECT_EQ(::chdir(dir.c_str()), 0);
    }
    ~DummyPrinterTest() override {
        // Facades go first, while the scratch directory and the database member still exist;
        // members are destroyed only after this body. The old working directory is restored before
        // the scratch one is removed.
        Facade::ClearAll();
        EXPECT_EQ(::chdir(previous.c_str()), 0);
        boost::filesystem::remove_all(dir);
    }
    void Write(const std::string& text) {
        boost::filesystem::create_directories(dir + "/printers");
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test reads it.
        std::ofstream(dir + "/" + kDummyPrinterFile) << text;
    }

    testdb::ManagementDatabase shared;
    std::string dir, previous;
};

TEST_F(DummyPrinterTest, MissingFileAddsNothing) {
    // Starting with one element shows that a missing file neither appends to the vector nor clears
    // it.
    std::vector<SearchedPrinterInfo> out(1);
    ReadDummyPrinters(out);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(DummyPrinterTest, LinesBecomeFacadesAndEntries) {
    Write(
        "# dummies\n"
        "\n"
        "Lan,ZELKO VT-K4700 Series,DUMMY-1,1.23,127.0.0.8,free,20,TCP\n"
        "Usb,ZELKO VT-K4700 Series,DUMMY-2,2.0,,,30,tcp\n"
        "Bad,ZELKO VT-K4700 Series,../up,2.0,,,30,TCP\n"
        "Slash,ZELKO VT-K4700 Series,a/b,2.0,,,30,TCP\n"
        ",ZELKO VT-K4700 Series,DUMMY-3,2.0,,,30,TCP\n"
        "Short,ZELKO VT-X1 Series,DUMMY-4");
    std::vector<SearchedPrinterInfo> out;
    ReadDummyPrinters(out);
    // Of the eight lines only Lan, Usb and Short yield entries, in file order.
    ASSERT_EQ(out.size(), 3u);

    const SearchedPrinterInfo& lan = out[0];
    EXPECT_EQ(lan.id.ToUtf8(), "Lan");
    EXPECT_EQ(lan.connection.ToUtf8(), "Lan");
    // The entry's flags stay 0 although the facade made from the same line has 0x15.
    EXPECT_EQ(lan.flags, 0);
    EXPECT_FALSE(lan.opened);
    EXPECT_FALSE(lan.refreshed);
    EXPECT_TRUE(lan.extras.empty());
    // Ordered by PrinterInfoValue index, not by field: fields 3, 2, 5, 6 and 7 come first, and
    // field 4, "1.23", lands at index 7. The loop needs at least Count elements here.
    const char* expected[] = {
        "DUMMY-1", "ZELKO VT-K4700 Series", "127.0.0.8", "free", "20", "", "", "1.23", ""};
    for (int i = 0; i < PrinterInfoValue::Count; ++i) {
        EXPECT_EQ(lan.value[i].ToUtf8(), expected[i]) << i;
    }
    {
        LockedFacade h = Facade::Find(zelko::String("Lan"));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->GetFlags(), 0x15);
        EXPECT_EQ(h->GetKey(), "DUMMY-1");
        EXPECT_EQ(h->GetInfo(), PrinterInfoRegistry.Get("DUMMY-1", "DUMMY-1"));
    }
    {
        LockedFacade h = Facade::Find(zelko::String("Usb"));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->GetFlags(), 0x26) << "only exactly TCP is a LAN printer";
        EXPECT_EQ(h->GetKey(), "DUMMY-2");
    }
    // A key that cannot name a file, or a line without a name, makes nothing.
    EXPECT_FALSE(Facade::Find(zelko::String("Bad")));
    EXPECT_FALSE(Facade::Find(zelko::String("Slash")));
    EXPECT_FALSE(Facade::Find(zelko::String("")));

    // The short line repeats its key into the later fields.
    EXPECT_EQ(out[2].id.ToUtf8(), "Short");
    EXPECT_EQ(out[2].value[PrinterInfoValue::IPAddress].ToUtf8(), "DUMMY-4");
    EXPECT_EQ(out[2].value[PrinterInfoValue::FirmVersion].ToUtf8(), "DUMMY-4");
    LockedFacade h = Facade::Find(zelko::String("Short"));
    ASSERT_TRUE(h);
    // The eighth field is a repeated "DUMMY-4", not "TCP", so the flags match those of Usb.
    EXPECT_EQ(h->GetFlags(), 0x26);
}

TEST_F(DummyPrinterTest, AnExistingFacadeIsReboundToTheLinesKey) {
    // The facade is made under the old key first, and its handle is gone before ReadDummyPrinters
    // meets the same name.
    const zelko::String key("OLD-DUMMY");
    { LockedFacade h = Facade::GetOrCreate(zelko::String("Lan"), nullptr, &key, 0x1); }
    Write("Lan,ZELKO VT-K4700 Series,NEW-DUMMY,1.0,127.0.0.8,,20,TCP\n");
    std::vector<SearchedPrinterInfo> out;
    ReadDummyPrinters(out);
    ASSERT_EQ(out.size(), 1u);
    LockedFacade h = Facade::Find(zelko::String("Lan"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->GetKey(), "NEW-DUMMY");
    // A new facade from a TCP line gets 0x15, as Lan does above, so 0x1 can only come from the
    // earlier creation.
    EXPECT_EQ(h->GetFlags(), 0x1) << "an existing facade keeps its flags";
}

}  // namespace
}  // namespace PrinterLib
