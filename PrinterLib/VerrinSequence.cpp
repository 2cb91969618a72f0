/*
 * Answers the operations that need no exchange with the printer, and makes the sequence object
 * they run on. Create takes a sequence from the family once the model name is accepted. The fixed
 * answers ignore their arguments, while the media-ID step keeps one flag in the object so that its
 * work is done once.
 */
#include "PrinterLib/VerrinSequence.h"

#include "support/Logger.h"
#include "support/MediaIDStorageWriter.h"

namespace PrinterLib {

std::unique_ptr<VerrinSequence> VerrinSequence::Create(const Family& family,
                                                       const std::string& modelName) {
    // Outside the try: an exception from this check reaches the caller, and only one from
    // NewSequence becomes null.
    if (!family.AcceptsModel(modelName)) return nullptr;
    try {
        return family.NewSequence();
    } catch (...) {
        ZLOG("sequence create failed: ", modelName);
        return nullptr;
    }
}

const ModelTraits& VerrinSequence::Traits(const PrinterInfo& info) const {
    // Looked up on each call from info's current name; the name given to Create is not kept.
    return family_.Traits(info.GetModelName().ToUtf8());
}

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
    // OK with the output object untouched, in step with CheckHistoryMode, which accepts "job" and
    // refuses "monitoring".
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
    // Returns before the flag is set, so a later call with a key can still do the work.
    if (key.empty()) return PIOErr::Sequence;
    {
        MediaIDStorageWriter store(key, family_.BankCount());
        store.GetMediaIDs();
        store.Save();
    }
    // Set only after Save has returned and the writer is destroyed; if a step throws, the flag
    // stays false and the next call starts over.
    mediaIdStorageReady_ = true;
    return PIOErr::OK;
}

PIOErr VerrinSequence::CheckHistoryMode(const PrinterInfo&, const Params& in, picojson::object&) {
    const std::string* mode = FindJsonString(in, "history");
    if (!mode) return PIOErr::BadArguments;
    // The comparison is exact: "Job" falls through to BadArguments.
    if (*mode == "job") return PIOErr::OK;
    if (*mode == "monitoring") return PIOErr::PrinterNotSupported;
    return PIOErr::BadArguments;
}

}  // namespace PrinterLib
