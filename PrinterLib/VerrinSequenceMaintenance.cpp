// Maintenance: head cleaning, nozzle check, heater preheat.
// Not built yet: answers NotImplemented.
#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

PIOErr VerrinSequence::CleanNozzle(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::CheckNozzle(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::PreheatHeater(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}

}  // namespace PrinterLib
