// Media information, the media caches and media settings.
// Not built yet: answers NotImplemented.
#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

PIOErr VerrinSequence::SetCurrentMedia(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::SetMedia(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::GatherMediaInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::GetCachedMediaInfo(const PrinterInfo&, const Params&, picojson::object&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::GetDefaultMediaInfoCache(Io&, PrinterInfo&, Spec&, const Params&,
                                                picojson::object&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::GetDefaultMediaInfoFromCache(const PrinterInfo&, const Params&,
                                                    picojson::object&) {
    return PIOErr::NotImplemented;
}

}  // namespace PrinterLib

namespace PrinterLib {

PIOErr VerrinSequence::GatherMediaInfo(Io&, const StatusReply*, PrinterInfo&, Spec&,
                                       picojson::object&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::GatherChangedMediaInfo(Io&, Spec&, const picojson::array&,
                                              picojson::object&) {
    return PIOErr::NotImplemented;
}

void VerrinSequence::RefreshMediaInfo(Io&, StatusReply&, const StatusReply&, PrinterInfo&, Spec&,
                                      picojson::object&, bool&) {}

picojson::value GetBankMediaParam(const PrinterInfo&, int) { return picojson::value(); }

}  // namespace PrinterLib
