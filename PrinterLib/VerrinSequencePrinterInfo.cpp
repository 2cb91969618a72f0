// Printer information: static information, firmware version, information file.
// Not built yet: answers NotImplemented.
#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

PIOErr VerrinSequence::GatherPrinterInfo(Io&, const PrinterInfo&, Spec&, const Params&,
                                         picojson::object&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::GatherPrinterStaticInfo(Io&, PrinterInfo&, Spec&, const Params&,
                                               picojson::object&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::GatherFirmVersion(Io&, PrinterInfo&, Spec&) {
    return PIOErr::NotImplemented;
}

}  // namespace PrinterLib
