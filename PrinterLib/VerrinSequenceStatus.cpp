// Status update and status JSON.
// Not built yet: answers NotImplemented.
#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

PIOErr VerrinSequence::GetLongTermInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::UpdateStatus(Io&, const PrinterInfo&, Spec&, int&, picojson::object&,
                                    picojson::object&, picojson::object&, picojson::object&,
                                    picojson::object&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::SetOffline(Io&, PrinterInfo&, int&, picojson::object&) {
    return PIOErr::NotImplemented;
}

}  // namespace PrinterLib
