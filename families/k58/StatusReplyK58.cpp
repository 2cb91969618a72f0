/*
 * Decodes the status values that this family adds to the common reply. The getters for ink slots,
 * unit bits, blower and second paper look into the reply at each call and give a fallback or
 * PrinterReply when the data is absent. Record 52h works in two steps: ParseExtraRecord stores its
 * values, and GetExtraValues hands out what is stored. Without the first step the second still
 * returns OK, with the initial values.
 */
#include "families/k58/StatusReplyK58.h"

#include <algorithm>
#include <cmath>

#include "PrinterLib/LittleEndian.h"
#include "PrinterLib/StatusRecordId.h"
#include "messaging/JsonKeyConstants.h"

namespace PrinterLib {

namespace {

constexpr std::uint8_t kSecondPaperRemainRecord = 0x49;
constexpr std::uint8_t kExtraRecord = 0x52;
constexpr int kSecondPaperRemainMin = 3;
// A 32-bit amount: bytes past the fourth would shift out of it.
constexpr int kAmountBytesMax = 4;
constexpr int kExtraRecordMin = 4;
// A value no printer record gives, until record 52h is read.
constexpr int kExtraByteUnread = 255;

// Printer unit bits: head mode, reel and roll.
constexpr int kHeadModePosition = 2;
constexpr int kHeadModeBit = 7;
constexpr int kTakeUpPosition = 3;
constexpr int kReelBit = 0;
constexpr int kRollBit = 1;

}  // namespace

StatusReplyK58::StatusReplyK58(const StatusRules& rules) : StatusReply(rules) {
    extra_.extraByte = kExtraByteUnread;
}

int StatusReplyK58::GetInkSlotCount() const {
    int len = 0;
    // At least one data byte is demanded, so InkEntryCount never gets an empty record.
    const uint8_t* data = HasReply() ? GetRecordAtLeast(StatusRecordId::Ink, 1, len) : nullptr;
    return data ? InkEntryCount(data, static_cast<std::size_t>(len)) : -1;
}

int StatusReplyK58::GetHeadMode() const {
    return GetPrinterUnitInfo(kHeadModePosition, kHeadModeBit) ? 1 : 2;
}

bool StatusReplyK58::IsReelEnabled() const { return GetPrinterUnitInfo(kTakeUpPosition, kReelBit); }

bool StatusReplyK58::IsRollEnabled() const { return GetPrinterUnitInfo(kTakeUpPosition, kRollBit); }

int StatusReplyK58::GetBlower() const {
    const picojson::value& params = GetMechaParam();
    if (!params.is<picojson::object>()) return 0;
    const picojson::object& members = params.get<picojson::object>();
    const auto found = members.find(JsonKey::Blower);
    if (found == members.end() || !found->second.is<double>()) return 0;
    // Truncation comes before the range test, so 2147483647.5 passes as 2147483647 while
    // 2147483648 gives 0. The test is written in negated form so that NaN, which fails every
    // comparison, gives 0 too.
    const double value = std::trunc(found->second.get<double>());
    // Out of int's range the conversion would be undefined.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return 0;
    return static_cast<int>(value);
}

PIOErr StatusReplyK58::GetSecondPaperRemain(int& unit, int& remain) const {
    unit = 0;
    remain = 0;
    int len = 0;
    const uint8_t* data =
        HasReply() ? GetRecordAtLeast(kSecondPaperRemainRecord, kSecondPaperRemainMin, len)
                   : nullptr;
    if (!data) return PIOErr::PrinterReply;
    // len includes the unit byte: 3 data bytes leave an amount of 2 bytes, and 9 would leave 8, of
    // which 4 are read. Data 01 10 27 (hex) gives unit 1 and 2710h = 10000.
    const int amountBytes = std::min(len - 1, kAmountBytesMax);
    unit = data[0];
    // The amount ends up signed: four bytes of FFh become -1.
    remain = static_cast<int32_t>(
        static_cast<uint32_t>(ReadLittleEndian(data + 1, static_cast<std::size_t>(amountBytes))));
    return PIOErr::OK;
}

PIOErr StatusReplyK58::ParseExtraRecord() {
    int len = 0;
    const uint8_t* data =
        HasReply() ? GetRecordAtLeast(kExtraRecord, kExtraRecordMin, len) : nullptr;
    if (!data) return PIOErr::PrinterReply;
    extra_.extraByte = data[1];
    // Low byte first: 34h then 12h gives 52 + 256 * 18 = 4660, which is 1234h.
    extra_.extraWord = data[2] + 256 * data[3];
    return PIOErr::OK;
}

PIOErr StatusReplyK58::GetExtraValues(ExtraValues& values) const {
    if (!HasReply()) return PIOErr::Sequence;
    // The copy includes extraValue, which does not come from the record but from SetExtraValue
    // alone.
    values = extra_;
    return PIOErr::OK;
}

}  // namespace PrinterLib
