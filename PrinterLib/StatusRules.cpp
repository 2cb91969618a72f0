/*
 * Builds the shared default rules once, on the first call.
 */
#include "PrinterLib/StatusRules.h"

namespace PrinterLib {

const StatusRules& StatusRules::Neutral() {
    static const StatusRules rules;
    return rules;
}

}  // namespace PrinterLib
