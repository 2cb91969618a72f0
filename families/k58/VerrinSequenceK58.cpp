#include "families/k58/VerrinSequenceK58.h"

#include "families/k58/MediaTablesK58.h"
#include "families/k58/ModelNames.h"
#include "families/k58/StatusReplyK58.h"
#include "families/k58/StatusRulesK58.h"
#include "messaging/JsonHelpers.h"
#include "messaging/JsonKeyConstants.h"
#include "support/Logger.h"

namespace PrinterLib {

namespace {

constexpr unsigned char kInfoSection = 0x10;
constexpr char kMode[] = "mode";

}  // namespace

PIOErr VerrinSequenceK58::CheckNozzle(Io& io, const PrinterInfo& info, Spec& spec,
                                      const Params& in) {
    if (!StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    if (!FindJsonString(in, kMode)) return PIOErr::BadArguments;
    return VerrinSequence::CheckNozzle(io, info, spec, in);
}

PIOErr VerrinSequenceK58::GetLongTermInfo(Io& io, Spec& spec, NoticeCleaningInfo& counters) {
    const NoticeCleaningInfo given = counters;
    const PIOErr rc = VerrinSequence::GetLongTermInfo(io, spec, counters);
    if (rc != PIOErr::OK) {
        counters = given;
        counters.seconds = 0;
    }
    return rc;
}

VerrinSequence::PreheatPolicy VerrinSequenceK58::Preheat() const {
    PreheatPolicy policy;
    policy.needsIdle = true;
    policy.matchesAnswer = true;
    policy.writeResults = true;
    return policy;
}

std::vector<unsigned char> VerrinSequenceK58::PrinterInfoSections() const { return {kInfoSection}; }

PIOErr VerrinSequenceK58::BankReadTables(Io& io, const MediaTables*& tables) {
    zelko::String description;
    const PIOErr rc = io.GetDeviceIDString(description);
    if (rc != PIOErr::OK) {
        zelko::Logger::GetInstance().Write("GatherChangedMediaInfo", __LINE__,
                                           MakeString("GetDeviceIDString error: ", rc));
        return rc;
    }
    tables = description.ToUtf8() == ModelNameK58 ? &MediaTablesK58() : &MediaTablesK63();
    return PIOErr::OK;
}

std::size_t VerrinSequenceK58::MediaListMinimum() const {
    return static_cast<std::size_t>(GetFamily().BankCount());
}

void VerrinSequenceK58::AddPrinterInfoMembers(const StatusReply& reply,
                                              picojson::object& printerInfo) {
    static const StatusReplyK58 kNoRecords(StatusRulesK58());
    const auto* k58 = dynamic_cast<const StatusReplyK58*>(&reply);
    const StatusReplyK58& unit = k58 ? *k58 : kNoRecords;
    printerInfo[JsonKey::headMode] = picojson::value(static_cast<double>(unit.GetHeadMode()));
    printerInfo[JsonKey::reelEnabled] = picojson::value(unit.IsReelEnabled());
    printerInfo[JsonKey::rollEnabled] = picojson::value(unit.IsRollEnabled());
}

}  // namespace PrinterLib
