// The status object the agent reports and publishes.
// Not built yet: answers NotImplemented.
#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

PIOErr VerrinSequence::MakeStatusJson(const IStatusReply&, picojson::object&) {
    return PIOErr::NotImplemented;
}

}  // namespace PrinterLib
