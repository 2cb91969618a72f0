// The facade's flags and the answers it gives without a printer.
#include "PrinterLib/PrinterLibFacade.h"

#include <gtest/gtest.h>

#include <string>

#include "db/VerrinDBAccessor.h"
#include "support/WorkingPath.h"

namespace PrinterLib {
namespace {

using Facade = PrinterLibFacade;

TEST(FacadeFlagsTest, MonitoringFlagsJson) {
    const zelko::String name("json-flags");
    struct Case {
        int word;
        bool workOfflineOnly;
        std::string json;
    };
    // The keys of a picojson object come out sorted, so the expected texts list them
    // alphabetically. Word 0x32 returns as the raw bit 50; with workOfflineOnly set, both
    // monitoring keys are left out.
    const Case cases[] = {
        {0x32, false, R"({"allowAutoMonitoring":false,"monitoring":true,"monitoringRawBit":50})"},
        {0x200, true, R"({"allowAutoMonitoring":true,"workOffline":true})"},
        {0x0, true, R"({"allowAutoMonitoring":true,"workOffline":false})"},
    };
    for (const Case& c : cases) {
        Facade facade(name, nullptr, nullptr, 0);
        facade.SetFlags(c.word);
        EXPECT_EQ(picojson::value(facade.GetMonitoringFlags(c.workOfflineOnly)).serialize(),
                  c.json);
    }
}

// Whole names are compared, case included: a trailing blank is enough to miss, and the ending OrVi
// that fits the K2700H does not make OrV fit it.
TEST(FacadeFlagsTest, AutoMonitoringSetIsExact) {
    for (const char* model : {"ZELKO QM-4600", "ZELKO VT-K2700H Series OrVi",
                              "ZELKO VT-K4700H Series OrV", "ZELKO VT-H4100 Series"}) {
        EXPECT_TRUE(IsAutoMonitoringModel(model)) << model;
    }
    for (const char* model : {"ZELKO QM-4600 Series", "ZELKO VT-K2700H Series OrV",
                              "zelko vt-k4700 series", "ZELKO VT-K4700 Series ", ""}) {
        EXPECT_FALSE(IsAutoMonitoringModel(model)) << model;
    }
}

TEST(FacadeFlagsTest, DatabasePathIsTheWorkingDirectorysFile) {
    InitDatabasePath();
    // No separator is added between the two, so the working path has to bring its own.
    EXPECT_EQ(GetDBPath(), GetWorkingPath() + "database.db");
}

TEST(FacadeFlagsTest, Available3LayersMedia) {
    picojson::object out;
    EXPECT_EQ(GetAvailable3LayersMedia(zelko::String(), zelko::String(), out), PIOErr::OK);
    // Were the key missing, operator[] would insert a null and get<bool> would fail on it.
    EXPECT_TRUE(out["Available3LayersMedia"].get<bool>());
}

}  // namespace
}  // namespace PrinterLib
