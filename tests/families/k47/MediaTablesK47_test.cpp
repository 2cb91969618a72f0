// The K47 rows of the media rules all families share.
#include "tests/families/MediaTableRows.h"

#include "families/k47/ModelNames.h"
#include "tests/families/k47/K47Family.h"

namespace mediarows {
namespace {

// The bank keys expected of a D4700 and of a model name the family does not know. K4700BankKeys
// starts from this set, so a key added or removed here changes what all four rows expect. Being a
// set, it checks which keys there are and not their order.
const std::set<std::string> kD4700BankKeys = {"BaseMedia",
                                              "PlatenGap",
                                              "DryTime",
                                              "Tension",
                                              "PaperSuction",
                                              "RemoveSkew",
                                              "AfterHeaterTemperature",
                                              "MediaFeedSpeed",
                                              "RollSetting",
                                              "DryFeed",
                                              "WindingUpTension",
                                              "PressureRollerLoad",
                                              "AvoidRubbing",
                                              "PreventSticking",
                                              "MediaName",
                                              "MediaID",
                                              "RegisteredFlag",
                                              "CarriageMovement",
                                              "BlankAreaFeed",
                                              "PrintMultipleLayers"};

// Works on a copy, so the shared 20 keys stay as they are for the last two rows; the K4700 rows
// expect 21.
std::set<std::string> K4700BankKeys() {
    std::set<std::string> keys = kD4700BankKeys;
    keys.insert("ColorShadingReduction");
    return keys;
}

// The row with an empty model name expects the same values as the D4700 row. The row names become
// part of the test names, so they must be unique and hold only letters, digits and underscores, as
// in K4700H_OrV.
INSTANTIATE_TEST_SUITE_P(
    K47, MediaTableRowTest,
    ::testing::Values(
        Row{"K4700", testutil::K47Family, ModelNameK47, 50, {1, 2, 3}, K4700BankKeys()},
        Row{"K4700H_OrV", testutil::K47Family, ModelNameK47H_OrV, 50, {1, 2, 3}, K4700BankKeys()},
        Row{"D4700", testutil::K47Family, ModelNameD47, 50, {1, 2, 3, 4, 5, 6}, kD4700BankKeys},
        Row{"UnknownModel", testutil::K47Family, "", 50, {1, 2, 3, 4, 5, 6}, kD4700BankKeys}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mediarows
