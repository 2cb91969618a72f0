// The printer search against simulated printers on the fixed ports: only
// inside the end-to-end runner's namespaces (tests/e2e/printerlib_search_e2e_test.py
// starts the printers, writes the dummy-printer file and sets
// VERRIN_SEARCH_SIM); skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PrinterLib/PrinterLibFacade.h"
#include "db/VerrinDBAccessor.h"
#include "printerio/PrinterIOFacade.h"
#include "tests/db/ManagementDatabase.h"

namespace PrinterLib {
namespace {

using Facade = PrinterLibFacade;

const std::string kAddressA = "127.0.0.5";  // would answer a broadcast too
const std::string kAddressB = "127.0.0.6";  // a model the I/O layer does not store
const std::string kAddressC = "::1";        // a K47 on the IPv6 loopback
const std::string kNameA = "ZELKO VT-K4700 Series " + kAddressA;
const std::string kNameB = "ZELKO VT-X9000 Series " + kAddressB;
const std::string kDummy = "Dummy";  // the one line of the dummy-printer file

class PrinterSearchSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("VERRIN_SEARCH_SIM")) {
            GTEST_SKIP() << "needs the simulated printers of the end-to-end runner";
        }
        SetDBPath(shared.Path());
    }
    void TearDown() override {
        Facade::ClearAll();
        // Joins the search's thread, which the program must not leave behind.
        printerIO::PrinterIOFacade::Terminate();
    }

    // Runs a search; the entries by name. calls counts onResult's calls.
    PIOErr Search(const std::vector<std::string>& models, bool broadcast,
                  std::map<std::string, SearchedPrinterInfo>& found, int& calls,
                  std::vector<std::string>& order, bool keepGoing = true) {
        calls = 0;
        std::function<bool()> going;
        if (keepGoing) going = [] { return true; };
        return Facade::SearchDevices(
            [&](std::vector<SearchedPrinterInfo>&& list) {
                ++calls;
                for (SearchedPrinterInfo& e : list) {
                    order.push_back(e.id.ToUtf8());
                    found[e.id.ToUtf8()] = e;
                }
            },
            {kAddressA, kAddressB}, {}, models, {}, false, broadcast, going);
    }

    testdb::ManagementDatabase shared;
};

TEST_F(PrinterSearchSimTest, FoundPrintersAreOpenedAndReportedThenTheDummies) {
    std::map<std::string, SearchedPrinterInfo> found;
    std::vector<std::string> order;
    int calls = 0;
    ASSERT_EQ(Search({}, true, found, calls, order), PIOErr::OK);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(found.count(kNameA), 1u);
    const SearchedPrinterInfo& a = found[kNameA];
    EXPECT_TRUE(a.opened);
    EXPECT_TRUE(a.refreshed) << "no firmware version was known";
    EXPECT_EQ(a.value[PrinterInfoValue::Key].ToUtf8(), "SIM0000001");
    EXPECT_EQ(a.value[PrinterInfoValue::IPAddress].ToUtf8(), kAddressA);
    EXPECT_EQ(a.flags & (Facade::FlagLan | Facade::FlagUsb), Facade::FlagLan);
    EXPECT_FALSE(a.connection.empty());
    {
        LockedFacade h = Facade::Find(zelko::String(kNameA));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->GetKey(), "SIM0000001") << "the facade is re-keyed by the open";
    }
    // B is found by its address alone and reported with it, though it
    // cannot be opened.
    ASSERT_EQ(found.count(kNameB), 1u);
    EXPECT_FALSE(found[kNameB].opened);
    EXPECT_EQ(found[kNameB].value[PrinterInfoValue::IPAddress].ToUtf8(), kAddressB);
    // The dummy printers come after every found one.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), kDummy);
    // The I/O layer may deliver one printer once per answer it got.
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()),
              (std::set<std::string>{kNameA, kNameB, kDummy}));
}

TEST_F(PrinterSearchSimTest, UnlistedModelGetsNoFacade) {
    std::map<std::string, SearchedPrinterInfo> found;
    std::vector<std::string> order;
    int calls = 0;
    ASSERT_EQ(Search({"ZELKO VT-K4700 Series"}, true, found, calls, order), PIOErr::OK);
    EXPECT_EQ(found.count(kNameA), 1u);
    EXPECT_EQ(found.count(kNameB), 0u);
    EXPECT_FALSE(Facade::Find(zelko::String(kNameB)));
}

TEST_F(PrinterSearchSimTest, WithoutKeepGoingNothingIsReported) {
    std::map<std::string, SearchedPrinterInfo> found;
    std::vector<std::string> order;
    int calls = 0;
    EXPECT_EQ(Search({}, true, found, calls, order, false), PIOErr::Shutdown);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(Facade::Find(zelko::String(kNameA)));
}

TEST_F(PrinterSearchSimTest, OnlineAddressesAmongTheGivenOnes) {
    // A search first stores A, so its name can be opened by address.
    std::map<std::string, SearchedPrinterInfo> found;
    std::vector<std::string> order;
    int calls = 0;
    ASSERT_EQ(Search({}, true, found, calls, order), PIOErr::OK);

    struct Case {
        std::vector<std::string> v4;
        std::vector<std::string> v6;
        std::vector<std::string> models;
        std::set<std::string> online;
    };
    const Case cases[] = {
        // B answers the search but cannot be opened; nothing is at .9.
        {{kAddressA, kAddressB, "127.0.0.9"}, {}, {}, {kAddressA}},
        {{}, {}, {}, {}},
        {{kAddressA}, {}, {"ZELKO VT-X1 Series"}, {}},
        {{kAddressA}, {}, {"ZELKO VT-K4700 Series"}, {kAddressA}},
        // C is given in the IPv6 list only.
        {{}, {kAddressC}, {}, {kAddressC}},
        {{kAddressA}, {kAddressC}, {"ZELKO VT-K4700 Series"}, {kAddressA, kAddressC}},
        {{}, {kAddressC}, {"ZELKO VT-X1 Series"}, {}},
    };
    for (const Case& c : cases) {
        // Distinct addresses: the I/O layer may report one printer more than once.
        const std::vector<std::string> online = Facade::CheckDevicesOnline(c.v4, c.v6, c.models);
        EXPECT_EQ(std::set<std::string>(online.begin(), online.end()), c.online)
            << c.v4.size() << " IPv4, " << c.v6.size() << " IPv6";
    }
}

}  // namespace
}  // namespace PrinterLib
