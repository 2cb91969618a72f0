/*
 * Runs the shared media table row test for three K58 family rows, which differ in the model name
 * and in the member set that BankKeys builds from a count of numbered values.
 */
#include <set>
#include <string>

#include "families/k58/ModelNames.h"
#include "tests/families/MediaTableRows.h"
#include "tests/families/k58/K58Family.h"

namespace mediarows {
namespace {

// A bank read's members with count numbered values.
std::set<std::string> BankKeys(int count) {
    std::set<std::string> keys = {"BaseMedia",
                                  "Heater",
                                  "Fan",
                                  "DryFeed",
                                  "DryAction",
                                  "PlatenGap",
                                  "Tension",
                                  "PaperSuction",
                                  "MediaFeedSpeed",
                                  "PressureRollerLoad",
                                  "RemoveSkew",
                                  "PreventSticking",
                                  "AdjustLimitTemperature",
                                  "MediaID",
                                  "MediaName"};
    for (const char* numbered : {"HeaterTemperature", "DryTime", "WindingUpTension"}) {
        for (int n = 1; n <= count; ++n) {
            // Numbers are padded to two digits: 9 gives DryTime09 and 11 gives DryTime11.
            keys.insert(std::string(numbered) + (n < 10 ? "0" : "") + std::to_string(n));
        }
    }
    return keys;
}

// With count 11 the K58 row expects 15 + 3 * 11 = 48 members. K63 and the empty model name both
// expect 15 + 3 * 9 = 42.
INSTANTIATE_TEST_SUITE_P(
    K58, MediaTableRowTest,
    ::testing::Values(
        Row{"K58000", testutil::K58Family, ModelNameK58, 50, {0, 1, 2, 3}, BankKeys(11)},
        Row{"K63000", testutil::K58Family, ModelNameK63, 50, {0, 1, 2, 3}, BankKeys(9)},
        Row{"UnknownModel", testutil::K58Family, "", 50, {0, 1, 2, 3}, BankKeys(9)}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mediarows
