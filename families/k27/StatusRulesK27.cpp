/*
 * Fills one StatusRules record with the K27's ink, tank and media-record values, built at the
 * first call and then shared by reference.
 */
#include "families/k27/StatusRulesK27.h"

namespace PrinterLib {

namespace {

StatusRules MakeRules() {
    StatusRules rules;
    rules.inks.counts = {4, 6};
    rules.inks.valuesOfRefusedCount = true;
    rules.inks.lowWarningFirst = 16;
    // Codes 16 to 21 are six, as many as the largest ink count.
    rules.inks.lowWarningLast = 21;
    rules.inks.unlockErrorCode = 26;
    rules.inks.maxEntrySize = 6;

    rules.tanks.count = 1;
    rules.tanks.lowWarning = 32;
    rules.tanks.endError = 46;
    rules.tanks.unknownError = 45;

    rules.mediaRecordMin = 15;
    return rules;
}

}  // namespace

const StatusRules& StatusRulesK27() {
    static const StatusRules rules = MakeRules();
    return rules;
}

}  // namespace PrinterLib
