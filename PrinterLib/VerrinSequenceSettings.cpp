// Printer settings: clock, media feed, friendly name.
// Not built yet: answers NotImplemented.
#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

PIOErr VerrinSequence::SetPrinterFriendlyName(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::SetMediaFeed(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::SetTime(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}

}  // namespace PrinterLib
