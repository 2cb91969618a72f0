/*
 * Fills in the constant rules by which the common status decoding reads this family's ink, tank,
 * heater and media records, and shares one instance that lives as long as the replies referring to
 * it.
 */
#include "families/k58/StatusRulesK58.h"

#include "PrinterLib/HeaterInfo.h"
#include "PrinterLib/InkInfo.h"

namespace PrinterLib {

namespace {

constexpr int kInkCount = 8;

StatusRules MakeRules() {
    StatusRules rules;
    rules.inks.counts = {kInkCount};
    rules.inks.lowWarningFirst = 16;
    // The last code is inclusive, 16 + 8 - 1 = 23, so that each ink has one warning code.
    rules.inks.lowWarningLast = 16 + kInkCount - 1;
    rules.inks.unlockErrorCode = 32;
    // The index is the record and the value its place in the list: record 7 holds 0 and comes
    // first, record 5 holds 1 and follows, record 0 holds 7 and comes last. Each place occurs
    // once.
    rules.inks.order = {7, 3, 6, 2, 5, 1, 4, 0};
    rules.inks.initializer = true;
    rules.inks.standby = true;
    rules.inks.cleaningColorName = 19;
    rules.inks.initialSlotStates = kInkCount;
    rules.inks.maxEntrySize = InkInfo::kValueCount;

    rules.tanks.count = StatusRules::kAnyCount;
    rules.tanks.lowWarning = 34;
    rules.tanks.endError = 46;
    rules.tanks.unknownError = 34;
    rules.tanks.valueCodes = true;

    rules.heater.present = true;
    rules.heater.settingStates = {{0, HeaterInfo::SettingDisable}, {1, HeaterInfo::Off}};
    rules.heater.zeroCurrentUnknown = true;
    rules.heater.stateNames = {{HeaterInfo::Transit, "transit"},
                               {HeaterInfo::Ok, "ok"},
                               {HeaterInfo::Off, "off"},
                               {HeaterInfo::SettingDisable, "settingDisable"}};

    rules.mediaRecordMin = 12;
    return rules;
}

}  // namespace

const StatusRules& StatusRulesK58() {
    static const StatusRules rules = MakeRules();
    return rules;
}

}  // namespace PrinterLib
