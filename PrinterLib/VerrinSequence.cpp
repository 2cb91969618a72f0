#include "PrinterLib/VerrinSequence.h"

#include "support/MediaIDStorageWriter.h"

namespace PrinterLib {

namespace {

// Highest index of the media-ID store's list.
constexpr int kMediaIDLastIndex = 50;

}  // namespace

PIOErr VerrinSequence::SetMasterPC(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::PrinterNotSupported;
}
PIOErr VerrinSequence::SetMediaUsage(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::PrinterNotSupported;
}
PIOErr VerrinSequence::ChargeInk(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::PrinterNotSupported;
}
PIOErr VerrinSequence::CircurateInk(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::PrinterNotSupported;
}
PIOErr VerrinSequence::GatherReservedInfo(Io&, PrinterInfo&, Spec&, const Params&,
                                          picojson::object&) {
    return PIOErr::PrinterNotSupported;
}
PIOErr VerrinSequence::GetJobHistory(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&) {
    return PIOErr::OK;
}
PIOErr VerrinSequence::GetMonitoringHistory(Io&, PrinterInfo&, Spec&, const Params&,
                                            picojson::object&) {
    return PIOErr::PrinterNotSupported;
}
PIOErr VerrinSequence::NotSupportedOperation(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::PrinterNotSupported;
}
PIOErr VerrinSequence::NotImplementedOperation(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}

PIOErr VerrinSequence::InitMediaIDStorage(Io&, const PrinterInfo& info, Spec&, const Params&,
                                          picojson::object&) {
    if (mediaIdStorageReady_) return PIOErr::OK;
    const zelko::String key = info.GetKey();
    if (key.empty()) return PIOErr::Sequence;
    {
        MediaIDStorageWriter store(key, kMediaIDLastIndex);
        store.GetMediaIDs();
        store.Save();
    }
    mediaIdStorageReady_ = true;
    return PIOErr::OK;
}

PIOErr VerrinSequence::CheckHistoryMode(const PrinterInfo&, const Params& in, picojson::object&) {
    const std::string* mode = FindJsonString(in, "history");
    if (!mode) return PIOErr::BadArguments;
    if (*mode == "job") return PIOErr::OK;
    if (*mode == "monitoring") return PIOErr::PrinterNotSupported;
    return PIOErr::BadArguments;
}

}  // namespace PrinterLib
