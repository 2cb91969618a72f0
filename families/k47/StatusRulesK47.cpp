/*
 * Fills one StatusRules record with the K47's ink, tank, heater and media-record values, built at
 * the first call and then shared by reference.
 */
#include "families/k47/StatusRulesK47.h"

#include "PrinterLib/HeaterInfo.h"

namespace PrinterLib {

namespace {

StatusRules MakeRules() {
    StatusRules rules;
    rules.inks.counts = {6, 8, 12};
    rules.inks.valuesOfRefusedCount = true;
    rules.inks.lowWarningFirst = 16;
    // Codes 16 to 27 are twelve, as many as the largest ink count.
    rules.inks.lowWarningLast = 27;
    rules.inks.unlockErrorCode = 26;
    rules.inks.initializer = true;
    rules.inks.standby = true;

    rules.tanks.count = 1;
    rules.tanks.lowWarning = 34;
    rules.tanks.endError = 46;
    rules.tanks.unknownError = 45;

    rules.heater.present = true;
    // Setting state 1 maps to Off; no other state is listed.
    rules.heater.settingStates = {{1, HeaterInfo::Off}};
    rules.heater.stateNames = {
        {HeaterInfo::Transit, "transit"}, {HeaterInfo::Ok, "ok"}, {HeaterInfo::Off, "off"}};

    rules.mediaRecordMin = 12;
    return rules;
}

}  // namespace

const StatusRules& StatusRulesK47() {
    static const StatusRules rules = MakeRules();
    return rules;
}

}  // namespace PrinterLib
