/*
 * Fills the constants by which the common status code reads this printer's records. They are built
 * once and then shared by reference, so replies can refer to them for as long as the program runs.
 */
#include "families/h41/StatusRulesH41.h"

#include "PrinterLib/HeaterInfo.h"
#include "PrinterLib/InkInfo.h"

namespace PrinterLib {

namespace {

StatusRules MakeRules() {
    StatusRules rules;
    // A list of accepted counts; a cartridge record with another count is refused.
    rules.inks.counts = {6};
    rules.inks.maxEntrySize = InkInfo::kValueCount;
    rules.inks.unlockErrorCode = 32;
    rules.inks.initializer = true;

    rules.tanks.count = 1;
    rules.tanks.lowWarning = 34;
    rules.tanks.endError = 46;
    rules.tanks.unknownError = 60;
    rules.tanks.valueCodes = true;

    rules.heater.present = true;
    // Pairs of setting value and resulting heater state.
    rules.heater.settingStates = {{0, HeaterInfo::SettingDisable}, {1, HeaterInfo::Off}};
    // A heater that cannot be set has no name of its own: "unknown".
    rules.heater.stateNames = {
        {HeaterInfo::Transit, "transit"}, {HeaterInfo::Ok, "ok"}, {HeaterInfo::Off, "off"}};

    rules.mediaRecordMin = 15;
    return rules;
}

}  // namespace

const StatusRules& StatusRulesH41() {
    static const StatusRules rules = MakeRules();
    return rules;
}

}  // namespace PrinterLib
