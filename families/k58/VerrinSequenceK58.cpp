#include "families/k58/VerrinSequenceK58.h"

#include "families/k58/StatusReplyK58.h"
#include "messaging/JsonKeyConstants.h"

namespace PrinterLib {

void VerrinSequenceK58::AddPrinterInfoMembers(const StatusReply& reply,
                                              picojson::object& printerInfo) {
    static const StatusReplyK58 kNoRecords;
    const auto* k58 = dynamic_cast<const StatusReplyK58*>(&reply);
    const StatusReplyK58& unit = k58 ? *k58 : kNoRecords;
    printerInfo[JsonKey::headMode] = picojson::value(static_cast<double>(unit.GetHeadMode()));
    printerInfo[JsonKey::reelEnabled] = picojson::value(unit.IsReelEnabled());
    printerInfo[JsonKey::rollEnabled] = picojson::value(unit.IsRollEnabled());
}

}  // namespace PrinterLib
