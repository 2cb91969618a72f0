/*
 * Picks the status sheet class by the exact model name and gives the caller a new sheet to own. A
 * name that equals none of the five, the empty one included, gives null.
 */
#include "PrinterLib/StatusSheet.h"

#include "families/k47/ModelNames.h"
#include "families/k47/StatusSheetK47.h"

namespace PrinterLib {

std::unique_ptr<StatusSheet> StatusSheet::Create(const std::string& modelName) {
    if (modelName == ModelNameK47) return std::make_unique<StatusSheetK47>();
    if (modelName == ModelNameK47H_FpFy) return std::make_unique<StatusSheetK47H_FpFy>();
    if (modelName == ModelNameK47H_LcLm) return std::make_unique<StatusSheetK47H_LcLm>();
    if (modelName == ModelNameK47H_OrV) return std::make_unique<StatusSheetK47H_OrV>();
    if (modelName == ModelNameD47) return std::make_unique<StatusSheetD47>();
    return nullptr;
}

}  // namespace PrinterLib
