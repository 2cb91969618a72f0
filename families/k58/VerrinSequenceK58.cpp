/*
 * Adjusts three steps of the common printer operations: it tests the arguments before a nozzle
 * check, repairs the counters after a failed long-term read, and adds unit bits to the printer
 * information.
 */
#include "families/k58/VerrinSequenceK58.h"

#include "families/k58/StatusReplyK58.h"
#include "families/k58/StatusRulesK58.h"
#include "messaging/JsonHelpers.h"
#include "messaging/JsonKeyConstants.h"

namespace PrinterLib {

namespace {

constexpr char kMode[] = "mode";

}  // namespace

PIOErr VerrinSequenceK58::CheckNozzle(Io& io, const PrinterInfo& info, Spec& spec,
                                      const Params& in) {
    // The idle test comes first, so a busy printer gives PrinterBusy even when the mode is missing
    // too.
    if (!StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    if (!FindJsonString(in, kMode)) return PIOErr::BadArguments;
    return VerrinSequence::CheckNozzle(io, info, spec, in);
}

PIOErr VerrinSequenceK58::GetLongTermInfo(Io& io, Spec& spec, NoticeCleaningInfo& counters) {
    // Saved before the call, since the common form may have changed the counters by the time it
    // fails.
    const NoticeCleaningInfo given = counters;
    const PIOErr rc = VerrinSequence::GetLongTermInfo(io, spec, counters);
    if (rc != PIOErr::OK) {
        counters = given;
        counters.seconds = 0;
    }
    return rc;
}

void VerrinSequenceK58::AddPrinterInfoMembers(const StatusReply& reply,
                                              picojson::object& printerInfo) {
    static const StatusReplyK58 kNoRecords(StatusRulesK58());
    // The cast is on a pointer, so a reply of another type gives null instead of throwing.
    const auto* k58 = dynamic_cast<const StatusReplyK58*>(&reply);
    const StatusReplyK58& unit = k58 ? *k58 : kNoRecords;
    printerInfo[JsonKey::headMode] = picojson::value(static_cast<double>(unit.GetHeadMode()));
    printerInfo[JsonKey::reelEnabled] = picojson::value(unit.IsReelEnabled());
    printerInfo[JsonKey::rollEnabled] = picojson::value(unit.IsRollEnabled());
}

}  // namespace PrinterLib
