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

// Built by the issues of the printer operations.
PIOErr VerrinSequence::SetPrinterFriendlyName(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::SetCurrentMedia(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::SetMedia(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::SetMediaFeed(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::SetTime(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::CleanNozzle(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::CheckNozzle(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::PreheatHeater(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::GatherStatusSheet(Io&, const PrinterInfo&, Spec&, const Params&,
                                         picojson::object&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::GatherPrinterInfo(Io&, const PrinterInfo&, Spec&, const Params&,
                                         picojson::object&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::GatherJobInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::GatherPrinterStaticInfo(Io&, PrinterInfo&, Spec&, const Params&,
                                               picojson::object&) {
    return PIOErr::NotImplemented;
}
PIOErr VerrinSequence::GatherMediaInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&) {
    return PIOErr::NotImplemented;
}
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
PIOErr VerrinSequence::MakeStatusJson(const IStatusReply&, picojson::object&) {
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
PIOErr VerrinSequence::GatherFirmVersion(Io&, PrinterInfo&, Spec&) {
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
