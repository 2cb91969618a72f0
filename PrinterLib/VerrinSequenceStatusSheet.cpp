// The status sheet.
// Not built yet: answers NotImplemented.
#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

PIOErr VerrinSequence::GatherStatusSheet(Io&, const PrinterInfo&, Spec&, const Params&,
                                         picojson::object&) {
    return PIOErr::NotImplemented;
}

}  // namespace PrinterLib
