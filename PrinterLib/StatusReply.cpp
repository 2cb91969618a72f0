/*
 * Decodes a printer's status body into values such as ink levels, job name and status text.
 * SetReply stores the bytes in the base class and ParseRecords then notes where each record
 * starts; most getters find their record through GetRecord and decode it when asked. Error codes,
 * slot states, cleaning values and an explicit status text are set from outside and combined with
 * the records. The media values are read from the body by a separate call to ParseMediaRecord.
 * StatusRules supplies what differs between printer families.
 */
#include "PrinterLib/StatusReply.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "PrinterLib/LittleEndian.h"
#include "PrinterLib/StatusRecordId.h"
#include "messaging/JsonHelpers.h"
#include "messaging/JsonKeyConstants.h"
#include "support/ImplementationError.h"

namespace PrinterLib {

const std::string StatusTextOffline = "Offline";
const std::string StatusTextError = "Error";
const std::string StatusTextPrinting = "Printing";
const std::string StatusTextOperating = "Operating";
const std::string StatusTextReady = "Ready";
const std::string StatusTextUpdating = "Updating";
const std::string StatusTextWarning = "_Warning";
const std::string StatusTextSleeping = "Sleeping";

namespace {

constexpr int kRecordHeadSize = 2;  // id, len

// Job-name record data while the printer has no job name.
constexpr uint8_t kPlaceholderJobName[] = {0, 0, 0, 0, 0, 'u', 'n', 'k', 'n', 'o', 'w', 'n'};
// Twelve bytes: five zeros and the seven letters of the text.
constexpr int kPlaceholderJobNameSize = sizeof(kPlaceholderJobName);
constexpr int kJobNameOffset = 5;

// Error codes in which a status Error is an operation in progress.
constexpr int kErrorCodeOperating1 = 1;
constexpr int kErrorCodeOperating7 = 7;

// Remain codes of inks, tanks and replacement parts.
constexpr int kRemainEnd = 0;
constexpr int kRemainNongenuine = 'g';
constexpr int kRemainUnknown = 'i';
constexpr int kRemainNotInstalled = 'n';
constexpr int kRemainReplace = 'r';
constexpr int kRemainInitializer = 's';
constexpr int kRemainWrong = 'w';
constexpr int kInkSlotStandby = 0;

// Replacement part decoding.
constexpr int kWarningReplacementLow = 72;
constexpr int kErrorReplacementEnd = 81;
constexpr int kErrorReplacementUnknown = 82;

// Heater record.
constexpr int kHeaterRecordMin = 10;
constexpr int kHeaterUnitByte = 0;
constexpr int kHeaterSettingByte = 7;
constexpr int kHeaterCurrentByte = 8;
constexpr int kHeaterFlagsByte = 9;
constexpr int kHeaterHeatingBit = 0x01;

// Media record: the data bytes its values are read from.
constexpr int kMediaRecordRead = 12;

constexpr int kPaperRemainMin = 2;
constexpr int kPaperRemainMaxAmountBytes = 4;
constexpr int kEventMarkMin = 4;
constexpr int kPrinterUnitPWPosition = 1;
constexpr int kPrinterUnitPWBit = 3;

// Indexed by TranslateStatusIndex. Index 8 gives 7 and index 17, the last, gives 12; the entries
// holding 13 answer the same as an index past the end.
constexpr int kStatusIndexTable[] = {0, 1, 2, 3, 4, 5, 13, 13, 7, 8, 13, 13, 13, 9, 13, 10, 11, 12};
constexpr int kStatusIndexOther = 13;

// Low byte first: 0x34 0x12 gives 0x1234, which is 4660. The caller must have checked that two
// bytes are there.
int Le16(const uint8_t* p) { return static_cast<int>(ReadLittleEndian(p, 2)); }

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A zero byte ends the text early; without one, all len bytes are taken, so the record needs no
// terminator.
std::string TextUpToZero(const uint8_t* data, int len) {
    const char* text = reinterpret_cast<const char*>(data);
    return std::string(text, strnlen(text, static_cast<size_t>(len)));
}

// The exact codes are tested before the range, so a code that also lies within the range keeps its
// own text. A negative code becomes a very large unsigned value and ends as Offline.
const std::string& CopyStatusText(int code) {
    const unsigned value = static_cast<unsigned>(code);
    if (value == STATUS_CODE_Error) return StatusTextError;
    if (value == STATUS_CODE_Idle) return StatusTextReady;
    if (value == STATUS_CODE_Shutdown) return StatusTextOffline;
    if (value <= STATUS_CODE_InkStirring) return StatusTextOperating;
    return StatusTextOffline;
}

}  // namespace

StatusReply::StatusReply() : StatusReply(StatusRules::Neutral()) {}

// Keeps a pointer to the rules, not a copy, so they must outlive this object. A negative slot
// count is raised to 0 first, because converted to size_t it would ask for a huge vector.
StatusReply::StatusReply(const StatusRules& rules)
    : rules_(&rules),
      statusText_(StatusTextOffline),
      inkSlotStates_(static_cast<std::size_t>(std::max(rules.inks.initialSlotStates, 0)), 0) {
    // Offset 0 is a valid place for a record, so -1 stands for an absent one.
    recordIndex_.fill(-1);
}

bool StatusReply::SetReply(const uint8_t* bytes, int n, const int& readResult) {
    if (!IStatusReply::SetReply(bytes, n, readResult)) return false;
    ParseRecords();
    return true;
}

bool StatusReply::SetReply(const IStatusReply& other, const int& readResult) {
    if (!IStatusReply::SetReply(other, readResult)) return false;
    ParseRecords();
    return true;
}

// The records are indexed again whatever the base class answers, so that the index fits the body
// held after the move.
bool StatusReply::SetReply(IStatusReply&& other, const int& readResult) {
    const bool ok = IStatusReply::SetReply(std::move(other), readResult);
    ParseRecords();
    // other's index must not point into the body it gave away.
    if (auto* reply = dynamic_cast<StatusReply*>(&other); reply && reply != this) {
        reply->ParseRecords();
    }
    return ok;
}

// Walks the body as id, length, data. For 01 01 04 04 02 48 49 the first record takes 3 bytes, so
// id 1 is noted at offset 0 and id 4 at offset 3; the warning codes become 72 and 73.
void StatusReply::ParseRecords() {
    recordIndex_.fill(-1);
    warningCodes_.clear();
    const int size = GetBodySize();
    const uint8_t* body = GetBody();
    int at = 0;
    while (at + kRecordHeadSize <= size) {
        const int len = body[at + 1];
        // A record that runs past the body ends the walk; the records before it stay usable.
        if (at + kRecordHeadSize + len > size) break;
        // When an id occurs twice, the later record replaces the earlier one. The id is used as it
        // comes, so the table needs an entry for each byte value.
        recordIndex_[body[at]] = at;
        at += kRecordHeadSize + len;
    }
    int len = 0;
    // Copied once here because several getters search the warnings; without the record the list
    // stays empty.
    if (const uint8_t* data = GetRecord(StatusRecordId::Warning, len)) {
        warningCodes_.assign(data, data + len);
    }
}

// Returns a pointer into the body, good until the body changes. Null means that the record is
// absent, while a record without data gives a non-null pointer and len 0. The bounds are checked
// again because the index is kept apart from the body it describes.
const uint8_t* StatusReply::GetRecord(uint8_t id, int& len) const {
    len = 0;
    const int at = recordIndex_[id];
    if (at < 0 || at + kRecordHeadSize > GetBodySize()) return nullptr;
    const uint8_t* record = GetBody() + at;
    if (at + kRecordHeadSize + record[1] > GetBodySize()) return nullptr;
    len = record[1];
    return record + kRecordHeadSize;
}

// Getters name the bytes they will read in need and can then index the data without further
// checks. When the record is too short the answer is null, but len still holds its real length.
const uint8_t* StatusReply::GetRecordAtLeast(uint8_t id, int need, int& len) const {
    const uint8_t* data = GetRecord(id, len);
    return data && len >= need ? data : nullptr;
}

int StatusReply::GetStatusCode() const {
    // A read result of PrinterOffline outranks the Status record, even when the body still holds
    // one.
    if (GetReadResult() == PIOErr::PrinterOffline) return STATUS_CODE_Offline;
    int len = 0;
    const uint8_t* data = GetRecordAtLeast(StatusRecordId::Status, 1, len);
    return data ? data[0] : static_cast<int>(STATUS_CODE_Offline);
}

int StatusReply::GetErrorCode() const {
    int len = 0;
    const uint8_t* data = GetRecordAtLeast(StatusRecordId::Error, 1, len);
    return data ? data[0] : static_cast<int>(STATUS_CODE_Offline);
}

PIOErr StatusReply::GetSerialNumber(std::string& out) const {
    out.clear();
    if (!HasReply()) return PIOErr::PrinterReply;
    // The first id whose record has data decides. A record starting with a zero byte therefore
    // gives OK and an empty text, without a look at the second id.
    for (uint8_t id : {StatusRecordId::SerialNumber, StatusRecordId::SerialNumberAlt}) {
        int len = 0;
        if (const uint8_t* data = GetRecordAtLeast(id, 1, len)) {
            out = TextUpToZero(data, len);
            return PIOErr::OK;
        }
    }
    return PIOErr::PrinterReply;
}

// Compares the body and then the values kept outside it, since two replies with the same bytes may
// have been given different error codes or slot states.
bool StatusReply::Equals(const StatusReply& other) const {
    if (&other == this) return true;
    if (HasReply() != other.HasReply()) return false;
    if (GetStatusText() != other.GetStatusText()) return false;
    // The sizes must agree before memcmp, which reads this object's size from both bodies.
    if (GetBodySize() != other.GetBodySize()) return false;
    if (HasReply() && std::memcmp(GetBody(), other.GetBody(), GetBodySize()) != 0) return false;
    if (GetCurrentBank() != other.GetCurrentBank()) return false;
    if (GetErrorCodes() != other.GetErrorCodes()) return false;
    CleaningState mine, theirs;
    if (GetCleaningState(mine) == PIOErr::OK && other.GetCleaningState(theirs) == PIOErr::OK &&
        mine != theirs) {
        return false;
    }
    // Compared apart from the body because the values come from the last ParseMediaRecord call,
    // which may have run on one of the two objects and not on the other.
    MediaRecord myMedia, theirMedia;
    if (GetMediaRecord(myMedia) == PIOErr::OK && other.GetMediaRecord(theirMedia) == PIOErr::OK &&
        myMedia != theirMedia) {
        return false;
    }
    if (!JsonValueEquals(GetMechaParam(), other.GetMechaParam())) return false;
    if (GetInkSlotStates() != other.GetInkSlotStates()) return false;
    return FamilyValuesEqual(other);
}

// The answer for a family that adds no values of its own; Equals asks it last, when all else
// agrees.
bool StatusReply::FamilyValuesEqual(const StatusReply&) const { return true; }

void StatusReply::AssignFamilyValues(const StatusReply&) {}

bool StatusReply::Differs(const StatusReply& other) const { return !Equals(other); }

bool StatusReply::Assign(const StatusReply& other, const int& readResult) {
    // Assigning an object to itself just passes the new read result to the base class; body and
    // values are already in place.
    if (&other == this) return IStatusReply::SetReply(other, readResult);
    // Taken before the copy, because a derived text depends on the read result, which may change
    // here. A source that derives Ready hands on Ready as a fixed text, even if this object gets
    // PrinterOffline as its read result.
    const std::string text = other.GetStatusText();
    if (!SetReply(static_cast<const IStatusReply&>(other), readResult)) return false;
    errorCodes_ = other.errorCodes_;
    cleaningAux_ = other.cleaningAux_;
    mechaParam_ = other.mechaParam_;
    inkSlotStates_ = other.inkSlotStates_;
    AssignFamilyValues(other);
    statusText_ = text;
    return true;
}

bool StatusReply::Assign(StatusReply&& other, const int& readResult) {
    if (&other == this) return IStatusReply::SetReply(other, readResult);
    // Must be read before the move: deriving the text needs the Status record in the body that
    // other is about to give away.
    const std::string text = other.GetStatusText();
    if (!SetReply(static_cast<IStatusReply&&>(other), readResult)) return false;
    errorCodes_ = std::move(other.errorCodes_);
    other.errorCodes_.clear();
    cleaningAux_ = other.cleaningAux_;
    // other is left with the value this object held before.
    std::swap(mechaParam_, other.mechaParam_);
    statusText_ = text;
    return true;
}

// Keeps the last known values of a printer that can no longer be read. The text follows code and
// not the old reply: with the idle code GetStatusText gives Ready while the read result is
// PrinterOffline.
bool StatusReply::SetAsCopy(const StatusReply& old, int code) {
    if (!Assign(old, PIOErr::PrinterOffline)) return false;
    statusText_ = CopyStatusText(code);
    return true;
}

// Sequence means that there is no reply at all, PrinterReply that the reply has no usable Ink
// record; in both cases inks is left as it was.
PIOErr StatusReply::GetInkInfo(std::vector<InkInfo>& inks) const {
    if (!HasReply()) return PIOErr::Sequence;
    int len = 0;
    const uint8_t* data = GetRecordAtLeast(StatusRecordId::Ink, 1, len);
    if (!data) return PIOErr::PrinterReply;
    return DecodeInkEntries(data, static_cast<std::size_t>(len), inks);
}

// The first byte is the size of one entry. With 13 bytes and a size of 3, 13 / 3 gives 4 entries,
// which fill the 12 bytes after the size byte. A null pointer, no bytes or a size of 0 counts as
// no entries, which also avoids dividing by zero.
int StatusReply::InkEntryCount(const uint8_t* bytes, std::size_t length) {
    if (bytes == nullptr || length == 0 || bytes[0] == 0) return 0;
    return static_cast<int>(length / bytes[0]);
}

// Checks entry size, count and total length before it copies anything. Five bytes with an entry
// size of 1 count as 5 entries, but need 1 + 5 = 6 bytes and are refused. PrinterReply does not
// mean that inks is untouched: once the count is known the list has been resized.
PIOErr StatusReply::DecodeInkEntries(const uint8_t* bytes, std::size_t length,
                                     std::vector<InkInfo>& inks) const {
    const StatusRules::Inks& rules = Rules().inks;
    const int entrySize = bytes != nullptr && length > 0 ? bytes[0] : 0;
    if (entrySize == 0) return PIOErr::PrinterReply;
    if (rules.maxEntrySize != StatusRules::kAnyCount && entrySize > rules.maxEntrySize) {
        return PIOErr::PrinterReply;
    }
    const int count = InkEntryCount(bytes, length);
    inks.assign(static_cast<std::size_t>(count), InkInfo());
    if (count == 0) return PIOErr::PrinterReply;
    // The count takes the size byte for an entry byte, so the last counted
    // entry may end past the bytes.
    if (1 + static_cast<std::size_t>(count) * static_cast<std::size_t>(entrySize) > length) {
        return PIOErr::PrinterReply;
    }
    const bool accepted = Contains(rules.counts, count);
    // With valuesOfRefusedCount the values of an unexpected count are still copied, in the order
    // received and without state flags, though the result stays PrinterReply.
    if (!accepted && !rules.valuesOfRefusedCount) return PIOErr::PrinterReply;
    // Longer entries are cut to the values InkInfo holds; shorter ones leave the rest at their
    // defaults.
    const int copied = std::min(entrySize, InkInfo::kValueCount);
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + 1 + static_cast<std::size_t>(i) * entrySize;
        // The position is used unchecked, so for each count a family accepts, its order must map
        // the entries to places below that count.
        InkInfo& ink = inks[accepted ? InkPosition(i) : i];
        for (int j = 0; j < copied; ++j) ink.values[j] = entry[j];
    }
    if (!accepted) return PIOErr::PrinterReply;
    MarkLowInks(inks);
    MarkRemainStates(inks);
    MarkStandbyInks(inks);
    return PIOErr::OK;
}

// Maps an entry's place in the record to its place in the result. With the order {1, 0}, entry 0
// goes to 1 and entry 1 to 0; entry 2, beyond the table, stays at 2.
int StatusReply::InkPosition(int entry) const {
    const std::vector<int>& order = Rules().inks.order;
    return entry >= 0 && entry < static_cast<int>(order.size()) ? order[entry] : entry;
}

// Low warnings form a range of codes, one per entry in record order. If the range starts at 10,
// code 12 means entry 2, which then goes through InkPosition like the entry itself. Codes for
// entries the record does not have are passed over.
void StatusReply::MarkLowInks(std::vector<InkInfo>& inks) const {
    const StatusRules::Inks& rules = Rules().inks;
    const int count = static_cast<int>(inks.size());
    for (int w : GetWarningCodes()) {
        if (w < rules.lowWarningFirst || w > rules.lowWarningLast) continue;
        const int entry = w - rules.lowWarningFirst;
        if (entry >= count) continue;
        const int at = InkPosition(entry);
        if (at >= 0 && at < count) inks[at].state.Set(InkStateFlags::Low);
    }
}

void StatusReply::MarkRemainStates(std::vector<InkInfo>& inks) const {
    const StatusRules::Inks& rules = Rules().inks;
    // Needs both an error status and the unlock code among the codes given through SetErrorCodes;
    // the Error record in the body is not looked at.
    const bool errorUnlock = IsError() && Contains(errorCodes_, rules.unlockErrorCode);
    for (InkInfo& ink : inks) {
        InkStateFlags& state = ink.state;
        if (ink.GetColorName() == rules.cleaningColorName) state.Set(InkStateFlags::Cleaning);
        // Set before the switch and taken back for an empty ink, for an ordinary amount and for an
        // initializer the family does not accept. It thus stays with the special remain codes.
        state.Set(InkStateFlags::Plain);
        switch (ink.GetRemain()) {
            case kRemainEnd:
                state.Set(InkStateFlags::End);
                state.Clear(InkStateFlags::Plain);
                break;
            case kRemainNongenuine:
                state.Set(InkStateFlags::Nongenuine);
                break;
            case kRemainUnknown:
                state.Set(InkStateFlags::Unknown);
                if (errorUnlock) state.Set(InkStateFlags::Unlock);
                break;
            case kRemainNotInstalled:
                // An ink that is not installed gets Unlock in place of Error, whereas an unknown
                // one above gets Unlock in addition.
                state.Set(errorUnlock ? InkStateFlags::Unlock : InkStateFlags::Error);
                break;
            case kRemainReplace:
            case kRemainWrong:
                state.Set(InkStateFlags::Error);
                break;
            case kRemainInitializer:
                if (rules.initializer) {
                    state.Set(InkStateFlags::Initializer);
                } else {
                    state.Clear(InkStateFlags::Plain);
                }
                break;
            default:
                state.Clear(InkStateFlags::Plain);
                break;
        }
    }
}

// Slot states are numbered like the record's entries, hence the mapping. The constructor fills
// them with 0, the standby value, so the initial slots count as standby until other states are
// set. Inks beyond the list of states are left unmarked.
void StatusReply::MarkStandbyInks(std::vector<InkInfo>& inks) const {
    if (!Rules().inks.standby) return;
    const int count = static_cast<int>(inks.size());
    const int slots = std::min(count, static_cast<int>(inkSlotStates_.size()));
    for (int i = 0; i < slots; ++i) {
        const int at = InkPosition(i);
        if (inkSlotStates_[i] == kInkSlotStandby && at >= 0 && at < count) {
            inks[at].state.Set(InkStateFlags::Standby);
        }
    }
}

bool StatusReply::IsPWEnabled() const {
    return GetPrinterUnitInfo(kPrinterUnitPWPosition, kPrinterUnitPWBit);
}

PIOErr StatusReply::GetTankInfo(std::vector<LevelInfo>& tanks) const {
    tanks.clear();
    int len = 0;
    const uint8_t* data = HasReply() ? GetRecord(StatusRecordId::Tank, len) : nullptr;
    if (!data) return PIOErr::PrinterReply;
    // Each data byte is one tank's value, so the record length is the number of tanks.
    for (int i = 0; i < len; ++i) tanks.push_back(LevelInfo{data[i], InkStateFlags()});
    const StatusRules::Tanks& rules = Rules().tanks;
    // On a wrong count the values remain in tanks, but without flags and with PrinterReply as the
    // result.
    if (rules.count != StatusRules::kAnyCount && static_cast<int>(tanks.size()) != rules.count) {
        return PIOErr::PrinterReply;
    }
    // These codes do not say which tank they mean, so each flag goes to all tanks; the value codes
    // further down concern a single tank.
    const bool low = Contains(GetWarningCodes(), rules.lowWarning);
    const bool end = Contains(errorCodes_, rules.endError);
    const bool unknown = Contains(errorCodes_, rules.unknownError);
    for (LevelInfo& tank : tanks) {
        InkStateFlags& state = tank.state;
        if (low) state.Set(InkStateFlags::Low);
        if (end) state.Set(InkStateFlags::End);
        if (unknown) state.Set(InkStateFlags::Unknown);
        if (!rules.valueCodes) continue;
        if (tank.value == kRemainUnknown) state.Set(InkStateFlags::Unknown);
        if (tank.value == kRemainInitializer) state.Set(InkStateFlags::Initializer);
    }
    return PIOErr::OK;
}

PIOErr StatusReply::GetJobName(std::string& out) const {
    out.clear();
    int len = 0;
    // A record too short to reach the name counts as missing.
    const uint8_t* data =
        HasReply() ? GetRecordAtLeast(StatusRecordId::JobName, kJobNameOffset, len) : nullptr;
    if (!data) return PIOErr::PrinterReply;
    // The placeholder is a successful answer with an empty name, unlike a missing record, which is
    // PrinterReply.
    if (len >= kPlaceholderJobNameSize &&
        std::memcmp(data, kPlaceholderJobName, kPlaceholderJobNameSize) == 0) {
        return PIOErr::OK;
    }
    out = TextUpToZero(data + kJobNameOffset, len - kJobNameOffset);
    return PIOErr::OK;
}

// Looks at the raw record and not at the decoded text, so an empty name that is not the
// placeholder still counts as a job.
bool StatusReply::HasJobName() const {
    int len = 0;
    const uint8_t* data =
        HasReply() ? GetRecordAtLeast(StatusRecordId::JobName, kJobNameOffset, len) : nullptr;
    if (!data) return false;
    return !(len == kPlaceholderJobNameSize &&
             std::memcmp(data, kPlaceholderJobName, kPlaceholderJobNameSize) == 0);
}

bool StatusReply::JobNameEquals(const char* text) const {
    if (text == nullptr) return false;
    std::string name;
    // A printer without a job name matches no text, not even an empty one.
    if (GetJobName(name) != PIOErr::OK || name.empty()) return false;
    return name == text;
}

int StatusReply::GetCleaningTime() const {
    int len = 0;
    const uint8_t* data = GetRecordAtLeast(StatusRecordId::CleaningTime, 2, len);
    // 0 stands both for a missing record and for a reported time of 0.
    return data ? Le16(data) : 0;
}

PIOErr StatusReply::GetReplaceCartInfo(short& out) const {
    out = 0;
    if (!HasReply()) return PIOErr::Sequence;
    int len = 0;
    const uint8_t* data = GetRecordAtLeast(StatusRecordId::ReplaceCart, 2, len);
    if (!data) return PIOErr::BadArguments;
    // The two bytes are taken as a signed 16-bit number, so FF FF gives -1.
    out = static_cast<short>(static_cast<uint16_t>(Le16(data)));
    return PIOErr::OK;
}

int StatusReply::GetCancelCode() const {
    int len = 0;
    const uint8_t* data = GetRecordAtLeast(StatusRecordId::Cancel, 1, len);
    // A code is one byte, 0 to 255, so -1 cannot be mistaken for one.
    return data ? data[0] : -1;
}

// The first byte is the unit and the remaining 1 to 4 bytes are the amount, low byte first: 01 10
// 27 gives unit 1 and 0x2710, which is 10000. Four amount bytes of FF read as -1, but two give
// 65535, since shorter amounts are not sign-extended.
PIOErr StatusReply::GetPaperRemain(int& unit, int& remain) const {
    unit = 0;
    remain = 0;
    int len = 0;
    const uint8_t* data =
        HasReply() ? GetRecordAtLeast(StatusRecordId::PaperRemain, kPaperRemainMin, len) : nullptr;
    if (!data || len - 1 > kPaperRemainMaxAmountBytes) return PIOErr::PrinterReply;
    const auto amount =
        static_cast<uint32_t>(ReadLittleEndian(data + 1, static_cast<std::size_t>(len - 1)));
    unit = data[0];
    remain = static_cast<int32_t>(amount);
    return PIOErr::OK;
}

PIOErr StatusReply::GetReplacements(std::vector<LevelInfo>& parts) const {
    int len = 0;
    const uint8_t* data =
        HasReply() ? GetRecordAtLeast(StatusRecordId::Replacement, 1, len) : nullptr;
    if (!data) {
        parts.clear();
        return PIOErr::PrinterReply;
    }
    // One part is reported, from the first data byte, however long the record is. Its flags join
    // that value with the warning and error codes.
    LevelInfo part{data[0], InkStateFlags()};
    if (Contains(GetWarningCodes(), kWarningReplacementLow)) part.state.Set(InkStateFlags::Low);
    if (Contains(errorCodes_, kErrorReplacementEnd)) part.state.Set(InkStateFlags::End);
    if (Contains(errorCodes_, kErrorReplacementUnknown) || part.value == kRemainUnknown) {
        part.state.Set(InkStateFlags::Unknown);
    }
    if (part.value == kRemainNotInstalled) part.state.Set(InkStateFlags::Error);
    parts.assign(1, part);
    return PIOErr::OK;
}

const std::vector<int>& StatusReply::GetErrorCodes() const { return errorCodes_; }

void StatusReply::SetErrorCodes(const std::vector<int>& codes) { errorCodes_ = codes; }

std::string StatusReply::GetStatusText() const {
    // Offline is also the text the constructor sets, so it serves as the mark for no text given:
    // after a good read the text is then derived from the records. Any other stored text is
    // returned as it is, and after a failed read so is Offline.
    if (statusText_ != StatusTextOffline || GetReadResult() != PIOErr::OK) return statusText_;
    return DeriveStatusText();
}

std::string StatusReply::DeriveStatusText() const {
    const int code = GetStatusCode();
    switch (code) {
        case STATUS_CODE_Offline:
        case STATUS_CODE_Undefined:
            return StatusTextOffline;
        case STATUS_CODE_Error:
            // Holds when 1 or 7 is the sole error code; with a second code beside it the text is
            // Error.
            return IsErrorCode(kErrorCodeOperating7) || IsErrorCode(kErrorCodeOperating1)
                       ? StatusTextOperating
                       : StatusTextError;
        case STATUS_CODE_Busy:
        case STATUS_CODE_Wait:
            return HasJobName() ? StatusTextPrinting : StatusTextOperating;
        case STATUS_CODE_Idle:
            // An idle status with a job name still counts as printing.
            return HasJobName() ? StatusTextPrinting : StatusTextReady;
        default:
            return StatusTextOperating;
    }
}

void StatusReply::SetStatusText(const std::string& text) { statusText_ = text; }

// Joins the time from the body with the two values set from outside; out is left alone when there
// is no reply.
PIOErr StatusReply::GetCleaningState(CleaningState& out) const {
    if (!HasReply()) return PIOErr::Sequence;
    out = CleaningState{GetCleaningTime(), cleaningAux_, cleaningElapsed_};
    return PIOErr::OK;
}

void StatusReply::SetCleaningAux(int value) { cleaningAux_ = value; }

int StatusReply::GetCleaningAux() const { return cleaningAux_; }

void StatusReply::SetCleaningElapsed(int seconds) { cleaningElapsed_ = seconds; }

int StatusReply::GetCleaningElapsed() const { return cleaningElapsed_; }

const NoticeCleaningInfo& StatusReply::GetNoticeCleaningInfo() const { return noticeCleaningInfo_; }

void StatusReply::SetNoticeCleaningInfo(const NoticeCleaningInfo& info) {
    noticeCleaningInfo_ = info;
}

// Being unsigned, a negative index passed in becomes too large for the table and gets the fallback
// value.
int StatusReply::TranslateStatusIndex(unsigned index) const {
    constexpr unsigned kCount = sizeof(kStatusIndexTable) / sizeof(kStatusIndexTable[0]);
    return index < kCount ? kStatusIndexTable[index] : kStatusIndexOther;
}

// Returns a reference into the stored parameters, valid until they are replaced. The static empty
// string gives the other cases something lasting to refer to, whether the parameters are no
// object, lack the member or hold another type.
const std::string& StatusReply::GetMediaName() const {
    static const std::string kEmpty;
    if (!mechaParam_.is<picojson::object>()) return kEmpty;
    const picojson::object& params = mechaParam_.get<picojson::object>();
    const auto it = params.find(JsonKey::MediaName);
    if (it == params.end() || !it->second.is<std::string>()) return kEmpty;
    return it->second.get<std::string>();
}

// Swaps instead of copying, so the caller's value holds the previous parameters afterwards.
void StatusReply::SetMechaParam(picojson::value& value) { std::swap(mechaParam_, value); }

const picojson::value& StatusReply::GetMechaParam() const { return mechaParam_; }

// True for example for a copy made by SetAsCopy with a code that reads as Operating: its status
// code is Offline because of the read result.
bool StatusReply::IsOfflineBusy() const {
    return GetStatusCode() == STATUS_CODE_Offline && GetStatusText() == StatusTextOperating;
}

// Reads up to data[11], so 12 bytes are demanded even if the family's minimum is lower. On failure
// the media values of an earlier call stay in place.
PIOErr StatusReply::ParseMediaRecord() {
    int len = 0;
    const uint8_t* data =
        HasReply() ? GetRecordAtLeast(StatusRecordId::Media,
                                      std::max(Rules().mediaRecordMin, kMediaRecordRead), len)
                   : nullptr;
    if (!data) return PIOErr::PrinterReply;
    media_.word1 = Le16(data + 1);
    media_.byte3 = data[3];
    media_.byte4 = data[4];
    media_.sizeUnit = data[5];
    media_.width = Le16(data + 6);
    media_.word8 = Le16(data + 8);
    media_.currentBank = data[10];
    media_.byte11 = data[11];
    return PIOErr::OK;
}

PIOErr StatusReply::GetMediaRecord(MediaRecord& out) const {
    if (!HasReply()) return PIOErr::Sequence;
    // Hands out what ParseMediaRecord last stored; it does not parse the body itself.
    out = media_;
    return PIOErr::OK;
}

int StatusReply::GetMediaWord1() const { return media_.word1; }
int StatusReply::GetMediaByte3() const { return media_.byte3; }
int StatusReply::GetMediaByte4() const { return media_.byte4; }
int StatusReply::GetMediaSizeUnit() const { return media_.sizeUnit; }
int StatusReply::GetMediaWidth() const { return media_.width; }
int StatusReply::GetMediaWord8() const { return media_.word8; }
int StatusReply::GetCurrentBank() const { return media_.currentBank; }
int StatusReply::GetMediaByte11() const { return media_.byte11; }

const std::vector<int>& StatusReply::GetInkSlotStates() const { return inkSlotStates_; }

void StatusReply::SetInkSlotStates(const std::vector<int>& states) { inkSlotStates_ = states; }

// position counts the data bytes from 1 and bit counts from the lowest, so position 1 and bit 3
// test 0x08 in the first byte. A bit outside 0 to 7, negative ones included, is a caller's error
// and throws; a position outside the record just reads as false.
bool StatusReply::GetPrinterUnitInfo(int position, int bit) const {
    if (static_cast<unsigned>(bit) > 7) {
        throw zelko::implementation_error("Parameter is invalid", __func__, __LINE__);
    }
    int len = 0;
    const uint8_t* data = HasReply() ? GetRecord(StatusRecordId::PrinterUnit, len) : nullptr;
    if (!data || position < 1 || position > len) return false;
    return ((data[position - 1] >> bit) & 1) != 0;
}

PIOErr StatusReply::GetHeaterInfo(int& unit, std::vector<HeaterInfo>& heaters) const {
    unit = 0;
    int len = 0;
    // The required length of 10 covers the flags byte at offset 9, the last one read. If the
    // family has no heater, a record that is present is ignored.
    const uint8_t* data = HasReply() && Rules().heater.present
                              ? GetRecordAtLeast(StatusRecordId::Heater, kHeaterRecordMin, len)
                              : nullptr;
    if (!data) return PIOErr::PrinterReply;
    unit = data[kHeaterUnitByte];
    HeaterInfo heater;
    heater.settingTemp = data[kHeaterSettingByte];
    heater.currentTemp = data[kHeaterCurrentByte];
    heater.state = HeaterState(heater.settingTemp, heater.currentTemp, data[kHeaterFlagsByte]);
    heaters.assign(1, heater);
    return PIOErr::OK;
}

// The order decides: a setting value the family gives a meaning of its own comes first, then a
// current value of 0 where that means unknown, and last the heating bit. Flags of 0x01 give
// Transit if neither earlier case applies.
int StatusReply::HeaterState(int setting, int current, int flags) const {
    const StatusRules::Heater& rules = Rules().heater;
    for (const auto& [value, state] : rules.settingStates) {
        if (setting == value) return state;
    }
    if (rules.zeroCurrentUnknown && current == 0) return HeaterInfo::Unknown;
    return (flags & kHeaterHeatingBit) ? HeaterInfo::Transit : HeaterInfo::Ok;
}

// Two 16-bit numbers, home before full: 10 00 20 00 gives 16 and 32.
PIOErr StatusReply::GetEventMark(int& home, int& full) const {
    home = 0;
    full = 0;
    int len = 0;
    const uint8_t* data =
        HasReply() ? GetRecordAtLeast(StatusRecordId::EventMark, kEventMarkMin, len) : nullptr;
    if (!data) return PIOErr::PrinterReply;
    home = Le16(data);
    full = Le16(data + 2);
    return PIOErr::OK;
}

// The codes set from outside take the place of the Error record once there are any. They must then
// be exactly this one code: {7} matches 7, while {1, 7} matches neither.
bool StatusReply::IsErrorCode(int code) const {
    if (errorCodes_.empty()) return GetErrorCode() == code;
    return errorCodes_.size() == 1 && errorCodes_[0] == code;
}

}  // namespace PrinterLib
