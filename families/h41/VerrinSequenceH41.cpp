/*
 * Adds the H41 steps to the common printer operations. During a status update two further queries
 * are sent, and their raw fields are stored in the new reply, which decodes them later. A failed
 * query costs only its own news: the previous reply's bytes stay in place.
 */
#include "families/h41/VerrinSequenceH41.h"

#include "PrinterLib/SequenceExchange.h"
#include "families/h41/StatusReplyH41.h"

namespace PrinterLib {

namespace {

using Bytes = std::vector<unsigned char>;

// The field of a matched status query, or false when the query failed (its
// failure then logged under the status update's name).
template <typename Pack>
bool QueryField(printerIO::PrinterIOFacade& io, Pack pack, const char* sendError,
                ESCP::ElementName field, Bytes& bytes) {
    ExchangeTexts texts;
    texts.sendError = sendError;
    EscpCommand answer;
    if (ExchangeMatched(io, pack, LogSite{"UpdatePrinterStatus", __LINE__}, answer, texts) !=
        PIOErr::OK) {
        return false;
    }
    // The matched reply is read only after a successful exchange; on failure bytes stays
    // untouched.
    bytes = pack.GetMatchedReply()->template GetObj<Bytes>(ESCP::EscpArray(field, 0));
    return true;
}

}  // namespace

void VerrinSequenceH41::ReadExtraStatus(Io& io, const PrinterInfo&, Spec& spec,
                                        const StatusReply& old, StatusReply& reply) {
    auto* mine = dynamic_cast<StatusReplyH41*>(&reply);
    // A reply of another type has no place for the bytes, so nothing is sent.
    if (mine == nullptr) return;
    const auto* previous = dynamic_cast<const StatusReplyH41*>(&old);
    // Carried over before the query, so that a failure keeps the last known warnings.
    mine->AssignWarningInformation(previous ? previous->GetWarningInformation() : Bytes());
    Bytes field;
    if (QueryField(io, spec.QueryWarningInformation(), "ex0150 error ",
                   FieldName::kWarningInformation, field)) {
        mine->SetWarningInformation(field.data(), field.size());
    }
    mine->AssignInkCartridgeInfo(previous ? previous->GetInkCartridgeInfo() : Bytes());
    if (QueryField(io, spec.QueryInkCartridgeInfo(), "ex0151 error ", FieldName::kInkCartridgeInfo,
                   field)) {
        // A successful but empty answer clears the carried bytes, unlike a failed query.
        mine->SetInkCartridgeInfo(field.data(), field.size());
    }
}

// Remote mode is left after the pattern and entered again before the job is ended.
std::vector<VerrinSequence::NozzleCheckPart> VerrinSequenceH41::NozzleCheckParts() const {
    return {NozzleCheckPart::JobName, NozzleCheckPart::Pattern, NozzleCheckPart::ExitRemoteMode,
            NozzleCheckPart::EnterRemoteMode, NozzleCheckPart::EndOfJob};
}

PIOErr VerrinSequenceH41::SetMediaFeed(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::PrinterNotSupported;
}

}  // namespace PrinterLib
