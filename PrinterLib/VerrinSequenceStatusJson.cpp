// The status object the agent reports and publishes.
#include <cmath>
#include <functional>
#include <iterator>

#include "PrinterLib/StatusRecordId.h"
#include "PrinterLib/VerrinSequence.h"
#include "messaging/JsonKeyConstants.h"
#include "support/ImplementationError.h"

namespace PrinterLib {

namespace {

// Values of the status object that are texts of their own.
const std::string kOk = "ok";
const std::string kHeaterCelsius = "c";
const std::string kHeaterFahrenheit = "f";
const std::string kHeaterUnknown = "unknown";
const std::string kPathTypeRoll = "roll";
const std::string kMediaUnitKmf = "kmf";
// Indexed by the unit number of the remaining paper: 0 is cm, 1 is ft, 2 is count. The order must
// not change, and MakeInputPathObject checks the range from the size of this array.
const std::string kRemainUnits[] = {"cm", "ft", "count"};
const std::string kSizeUnitTenthMm = "0.1mm";
const std::string kSizeUnitHundredthInch = "0.01inch";
const std::string kReplacementName = "clothWiper";

constexpr int kMaxPercentRemain = 100;

picojson::value Number(double v) { return picojson::value(v); }

// Zero is reported as null, so a reader of the JSON sees "no value" and not a count of 0.
picojson::value NumberOrNull(std::uint32_t v) {
    return v == 0 ? JsonNullValue : Number(static_cast<double>(v));
}

// Percentages to the nearest ten; 0 shows as 1 so an almost empty ink is
// not taken for an empty one. Letter codes pass through.
int ReportedRemain(int value) {
    const unsigned r = static_cast<unsigned>(value);
    // The unsigned comparison sends negative values this way as well as those above 100, and both
    // return unchanged.
    if (r > kMaxPercentRemain) return static_cast<int>(r);
    // 94 gives 90 and 95 gives 100; 5 rounds up to 10, while 4 rounds to 0 and is reported as 1.
    // An exact 0 also ends up as 1.
    const int rounded = static_cast<int>(std::lround(r / 10.0)) * 10;
    return rounded == 0 ? 1 : rounded;
}

// The first record of `recordSize` bytes (after the leading byte) that
// matches a preference, earlier preferences first; then the step scan.
int FindPreferredRecord(const std::vector<uint8_t>& v, size_t recordSize,
                        const std::vector<std::function<bool(const uint8_t*)>>& preferences,
                        const std::function<bool(const std::vector<uint8_t>&, size_t)>& step) {
    // A list with nothing after its leading byte has no record. The result 0 is also the offset of
    // the first record, so callers cannot tell "none found" from "the first one".
    if (v.size() <= 1) return 0;
    for (const auto& preferred : preferences) {
        // The outer loop runs over the preferences, so a later record that meets the first
        // preference wins over an earlier one that meets the second. Just whole records are
        // tested, since the predicates read up to the record's last byte.
        for (size_t at = 1; at + recordSize <= v.size(); at += recordSize) {
            // The offset returned is one less than the record's first byte. With 15-byte records
            // in a list of 31 bytes the records begin at 1 and 16, and a match in the second
            // returns 15.
            if (preferred(v.data() + at)) return static_cast<int>(at - 1);
        }
    }
    // This scan counts from 0, so the record's first byte is at + 1, and it can stop on an
    // incomplete last record. The loop condition vouches for at + 1 alone; a step that reads
    // further must check the size itself.
    for (size_t at = 0; at < v.size() - 1; at += recordSize) {
        if (step(v, at)) return static_cast<int>(at);
    }
    return 0;
}

}  // namespace

// Builds the status object from a finished reply; StoreStatus calls it before the reply is
// published. Members are set one at a time without clearing out, and the heater and the event mark
// are left out when they do not apply, so an object that already holds them keeps the old ones.
PIOErr VerrinSequence::MakeStatusJson(const StatusReply& reply, picojson::object& out) {
    const int code = reply.GetStatusCode();
    out[MonitoringRawBitKeys.at(StatusRecordId::Status)] = Number(code);
    out[JsonKey::status] = picojson::value(reply.GetStatusText());
    SetStatusArray(out, StatusRecordId::Error, MakeCodeArray(reply.GetErrorCodes()));
    SetStatusArray(out, StatusRecordId::Warning, MakeCodeArray(reply.GetWarningCodes()));
    out[JsonKey::info] = picojson::value(picojson::array());
    SetStatusArray(out, StatusRecordId::Ink, MakeInkArray(reply));
    SetStatusArray(out, StatusRecordId::Tank, MakeTankArray(reply));
    SetStatusArray(out, StatusRecordId::Replacement, MakeReplacementArray(reply));
    std::string jobName;
    // A job name that cannot be read and an empty one are both reported as null.
    out[MonitoringRawBitKeys.at(StatusRecordId::JobName)] =
        reply.GetJobName(jobName) == PIOErr::OK && !jobName.empty() ? picojson::value(jobName)
                                                                    : JsonNullValue;
    const StatusRules::Heater& heaterRules = GetFamily().GetStatusRules().heater;
    if (heaterRules.present) {
        out[MonitoringRawBitKeys.at(StatusRecordId::Heater)] =
            picojson::value(MakeHeaterObject(reply, heaterRules));
    }
    out[JsonKey::cleaningInfo] = MakeCleaningValue(reply, code);
    out[JsonKey::noticeCleaningInfo] = MakeNoticeCleaningValue(reply.GetNoticeCleaningInfo());
    out[JsonKey::inputPath] = picojson::value(MakeInputPathObject(reply));
    picojson::object printerInfo;
    printerInfo[JsonKey::PWEnabled] = picojson::value(reply.IsPWEnabled());
    AddPrinterInfoMembers(reply, printerInfo);
    out[JsonKey::printerInfo] = picojson::value(std::move(printerInfo));
    // Anything but an object becomes null, so readers have two cases to handle and not every JSON
    // type.
    out[JsonKey::mechaParam] =
        reply.GetMechaParam().is<picojson::object>() ? reply.GetMechaParam() : JsonNullValue;
    int home = 0, full = 0;
    // The mark is left out altogether when the reply has none, unlike the job name, which is
    // present as null.
    if (reply.GetEventMark(home, full) == PIOErr::OK) {
        picojson::object mark;
        mark[JsonKey::home] = Number(home);
        mark[JsonKey::full] = Number(full);
        out[JsonKey::eventMark] = picojson::value(std::move(mark));
    }
    out[JsonKey::utc] = picojson::value(reply.GetReceivedTime().ToString());
    return PIOErr::OK;
}

void VerrinSequence::AddPrinterInfoMembers(const StatusReply&, picojson::object&) {}

// Makes one boolean per flag bit and adds "ok" from the flags' own test. A word of 5 sets the
// members of bits 0 and 2 to true. The shift uses a 64-bit 1, so bits above 31 work as well.
picojson::object VerrinSequence::MakeInkStateObject(InkStateFlags flags) {
    picojson::object state;
    for (int i = 0; i < InkStateFlags::kBitCount; ++i) {
        state[InkStateFlags::BitName(i)] = picojson::value((flags.word & (1ull << i)) != 0);
    }
    state[kOk] = picojson::value(flags.IsOk());
    return state;
}

void VerrinSequence::SetStatusArray(picojson::object& out, int id, picojson::array&& array) {
    // Searched with find and not with operator[], so an id without a key raises an error that
    // names the cause and does not write under an empty key.
    const auto key = MonitoringRawBitKeys.find(id);
    if (key == MonitoringRawBitKeys.end()) {
        throw zelko::implementation_error("no key for status record", __func__, __LINE__);
    }
    out[key->second] = picojson::value(std::move(array));
}

// Byte 10 of the record decides first and byte 0 splits the records where it is 2. If none fits,
// the step scan takes the first record whose first byte is 3. The result is an offset into the
// list, as FindPreferredRecord gives it.
int VerrinSequence::FindPreferredRecord15(const std::vector<uint8_t>& v) {
    return FindPreferredRecord(
        v, 15,
        {
            [](const uint8_t* r) { return r[10] == 1; },
            [](const uint8_t* r) { return r[10] == 2 && (r[0] == 2 || r[0] == 3); },
            [](const uint8_t* r) { return r[10] == 2 && r[0] == 1; },
        },
        [](const std::vector<uint8_t>& list, size_t at) { return list[at + 1] == 3; });
}

// Like the 15-byte form, but byte 15, the last of the longer record, splits the preferences, and a
// record with byte 10 at 0 is accepted last when byte 15 is 1.
int VerrinSequence::FindPreferredRecord16(const std::vector<uint8_t>& v) {
    return FindPreferredRecord(v, 16,
                               {
                                   [](const uint8_t* r) { return r[10] == 1; },
                                   [](const uint8_t* r) { return r[10] == 2 && r[15] == 1; },
                                   [](const uint8_t* r) { return r[10] == 2 && r[15] == 0; },
                                   [](const uint8_t* r) { return r[10] == 0 && r[15] == 1; },
                               },
                               [](const std::vector<uint8_t>& list, size_t at) {
                                   // The size check is needed for a list that ends inside a
                                   // record: with 18 bytes the scan reaches at = 16, where at + 1
                                   // is the last byte and at + 2 is past the end.
                                   return at + 2 < list.size() && list[at + 1] == 3 &&
                                          list[at + 2] == 0;
                               });
}

picojson::array VerrinSequence::MakeCodeArray(const std::vector<int>& codes) {
    picojson::array array;
    for (int c : codes) array.push_back(Number(c));
    return array;
}

picojson::array VerrinSequence::MakeInkArray(const StatusReply& reply) {
    picojson::array array;
    std::vector<InkInfo> inks;
    // A failed read gives an empty array and no error, so the rest of the status object is still
    // built. The tank and replacement arrays do the same.
    if (reply.GetInkInfo(inks) != PIOErr::OK) return array;
    for (const InkInfo& ink : inks) {
        picojson::object entry;
        entry[JsonKey::color] = Number(ink.GetColor());
        entry[JsonKey::colorName] = Number(ink.GetColorName());
        entry[JsonKey::remain] = Number(ReportedRemain(ink.GetRemain()));
        entry[JsonKey::capacity] = Number(ink.GetCapacity());
        entry[JsonKey::state] = picojson::value(MakeInkStateObject(ink.state));
        array.push_back(picojson::value(std::move(entry)));
    }
    return array;
}

picojson::object VerrinSequence::MakeLevelObject(const LevelInfo& level,
                                                 const picojson::value& name) {
    picojson::object entry;
    // The level is reported as it stands, without the rounding to tens that MakeInkArray applies.
    entry[JsonKey::remain] = Number(level.value);
    entry[JsonKey::state] = picojson::value(MakeInkStateObject(level.state));
    entry[JsonKey::name] = name;
    return entry;
}

picojson::array VerrinSequence::MakeTankArray(const StatusReply& reply) {
    picojson::array array;
    std::vector<LevelInfo> tanks;
    if (reply.GetTankInfo(tanks) != PIOErr::OK) return array;
    for (const LevelInfo& tank : tanks) {
        array.push_back(picojson::value(MakeLevelObject(tank, JsonNullValue)));
    }
    return array;
}

picojson::array VerrinSequence::MakeReplacementArray(const StatusReply& reply) {
    picojson::array array;
    std::vector<LevelInfo> parts;
    if (reply.GetReplacements(parts) != PIOErr::OK || parts.empty()) return array;
    // Just the first entry is reported, under one fixed name; further entries in the reply are
    // passed over.
    array.push_back(
        picojson::value(MakeLevelObject(parts.front(), picojson::value(kReplacementName))));
    return array;
}

picojson::object VerrinSequence::MakeHeaterObject(const StatusReply& reply,
                                                  const StatusRules::Heater& rules) {
    // Returns a reference to a string in rules or to the file's constant, both of which outlive
    // the call. The loop binds by reference for that reason: a copied pair would leave the result
    // dangling.
    const auto stateName = [&rules](int state) -> const std::string& {
        for (const auto& [value, name] : rules.stateNames) {
            if (value == state) return name;
        }
        return kHeaterUnknown;
    };
    picojson::object heater;
    int unit = 0;
    std::vector<HeaterInfo> heaters;
    // Without heaters the result is an empty object, with neither unit nor list. The caller still
    // adds it for a family whose rules have a heater.
    if (reply.GetHeaterInfo(unit, heaters) != PIOErr::OK || heaters.empty()) return heater;
    picojson::array list;
    for (const HeaterInfo& h : heaters) {
        picojson::object entry;
        entry[JsonKey::name] = JsonNullValue;
        entry[JsonKey::settingTemp] = Number(h.settingTemp);
        entry[JsonKey::currentTemp] = Number(h.currentTemp);
        entry[JsonKey::state] = picojson::value(stateName(h.state));
        list.push_back(picojson::value(std::move(entry)));
    }
    heater[JsonKey::unit] = picojson::value(unit == 0 ? kHeaterCelsius : kHeaterFahrenheit);
    heater[JsonKey::heaters] = picojson::value(std::move(list));
    return heater;
}

// Has three outcomes: null when the state cannot be read or equals a default one, an object with
// both times when a cleaning runs, and an object with both times null otherwise. A total of 0
// seconds counts as no running cleaning even under a cleaning code.
picojson::value VerrinSequence::MakeCleaningValue(const StatusReply& reply, int code) {
    CleaningState state;
    if (reply.GetCleaningState(state) != PIOErr::OK || state == CleaningState()) {
        return JsonNullValue;
    }
    const bool cleaning = (code == STATUS_CODE_Cleaning || code == STATUS_CODE_Initializing) &&
                          state.cleaningTime != 0;
    picojson::object times;
    times[JsonKey::totalSeconds] = cleaning ? Number(state.cleaningTime) : JsonNullValue;
    times[JsonKey::elapsedSeconds] = cleaning ? Number(state.elapsedSeconds) : JsonNullValue;
    picojson::object info;
    info[JsonKey::cleaning] = picojson::value(std::move(times));
    return picojson::value(std::move(info));
}

picojson::value VerrinSequence::MakeNoticeCleaningValue(const NoticeCleaningInfo& notice) {
    // All zero gives a plain null. Otherwise the zero counters turn null one by one: 0 seconds, a
    // length of 120 and 3 pages give null, 120 and 3.
    if (notice.IsZero()) return JsonNullValue;
    picojson::object info;
    info[JsonKey::seconds] = NumberOrNull(notice.seconds);
    info[JsonKey::length] = NumberOrNull(notice.length);
    info[JsonKey::pages] = NumberOrNull(notice.pages);
    return picojson::value(std::move(info));
}

// Describes a single roll path with the id 0, which is also the current one. The media id is the
// reply's current bank.
picojson::object VerrinSequence::MakeInputPathObject(const StatusReply& reply) {
    picojson::object media;
    media[JsonKey::unit] = picojson::value(kMediaUnitKmf);
    media[JsonKey::id] = Number(reply.GetCurrentBank());
    media[JsonKey::name] = picojson::value(reply.GetMediaName());

    picojson::object path;
    path[JsonKey::type] = picojson::value(kPathTypeRoll);
    path[JsonKey::id] = Number(0);
    path[JsonKey::media] = picojson::value(std::move(media));
    int unit = 0, remain = 0;
    if (reply.GetPaperRemain(unit, remain) == PIOErr::OK) {
        picojson::object amount;
        // A unit outside 0 to 2 leaves the remain object empty, while a failed read leaves the
        // member out. The check also keeps the array access in range.
        if (unit >= 0 && unit < static_cast<int>(std::size(kRemainUnits))) {
            amount[JsonKey::unit] = picojson::value(kRemainUnits[unit]);
            amount[JsonKey::value] = Number(remain);
        }
        path[JsonKey::remain] = picojson::value(std::move(amount));
    }
    // A negative width means that no width is known, and the size is left out; a width of 0 is
    // reported.
    if (reply.GetMediaWidth() >= 0) {
        picojson::object size;
        size[JsonKey::unit] = picojson::value(
            reply.GetMediaSizeUnit() == 0 ? kSizeUnitTenthMm : kSizeUnitHundredthInch);
        size[JsonKey::w] = Number(reply.GetMediaWidth());
        path[JsonKey::size] = picojson::value(std::move(size));
    }

    picojson::object inputPath;
    inputPath[JsonKey::current] = Number(0);
    inputPath[JsonKey::paths] = picojson::value(picojson::array{picojson::value(std::move(path))});
    return inputPath;
}

}  // namespace PrinterLib
