// Job information and its accounting records.
// Not built yet: answers NotImplemented.
#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

PIOErr VerrinSequence::GatherJobInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&) {
    return PIOErr::NotImplemented;
}

}  // namespace PrinterLib
