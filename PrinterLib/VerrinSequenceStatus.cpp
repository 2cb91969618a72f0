// Status update: the periodic status read with the queries that belong to
// it, the offline copy and the long-term cleaning counters.
#include <algorithm>
#include <boost/make_shared.hpp>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

#include "PrinterLib/LittleEndian.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/VerrinSequence.h"
#include "messaging/JsonKeyConstants.h"
#include "support/Logger.h"
#include "support/MakeString.h"

namespace PrinterLib {

namespace {

using Byte = ESCP::EscpValueElementBase<unsigned char>;

// Monitoring periods, in seconds.
constexpr int kJobInterval = 3;
// UpdateStatus picks among these periods after a read: 3 s while the reply has a job name, 10 s
// without one, 20 s when there is no reply or the printer is offline.
constexpr int kIdleInterval = 10;
constexpr int kOfflineInterval = 20;

// The function name of the status update's log lines.
constexpr const char* kUpdateLogName = "UpdatePrinterStatus";

// The long-term counters are read at most once in this many seconds.
constexpr std::int64_t kLongTermPeriod = 60;

// A factor for doubles here, but ElapsedSeconds casts it to a 64-bit integer divisor, so it has to
// stay a whole number.
constexpr double kNanosecondsPerSecond = 1e9;
// The cleaning start when no cleaning is timed.
constexpr std::int64_t kNoCleaningStart = std::numeric_limits<std::int64_t>::min();

// The steady clock does not move when the system time is set, so a cleaning keeps its timing. Its
// epoch is unspecified: the values serve for differences and not as dates.
std::int64_t MonotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A stored start in seconds back in nanoseconds; a value whose nanoseconds
// lie outside the 64-bit range is no start (held at the range's end it
// would time the cleaning as finished).
std::int64_t NanosecondsFromSeconds(double seconds) {
    const double ns = seconds * kNanosecondsPerSecond;
    constexpr double kLowest = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The upper bound is -kLowest, exactly 2^63, because the largest 64-bit integer has no exact
    // double; converting a double of 2^63 or more would be undefined.
    if (!(ns > kLowest && ns < -kLowest)) return kNoCleaningStart;
    return static_cast<std::int64_t>(ns);
}

// Whole seconds from start to now, capped at limit; both compared as
// unsigned values, so a start in the future gives limit.
int ElapsedSeconds(std::int64_t start, std::int64_t now, int limit) {
    std::int64_t span = 0;
    // The builtin reports an overflowing subtraction instead of invoking undefined behaviour, and
    // that case counts as the longest time. With a limit of 60, a start at 5 s and now at 12.9 s
    // give 7; a start 15 s in the future gives -15, which as an unsigned value is huge and is cut
    // to 60.
    const std::uint64_t elapsed =
        __builtin_sub_overflow(now, start, &span)
            ? std::numeric_limits<std::uint64_t>::max()
            : static_cast<std::uint64_t>(span / static_cast<std::int64_t>(kNanosecondsPerSecond));
    const std::uint64_t cap = static_cast<unsigned>(limit);
    return static_cast<int>(elapsed < cap ? elapsed : cap);
}

// The first n bytes of field (fewer when it holds fewer), each as an int.
std::vector<int> FirstBytes(const std::vector<unsigned char>& field, std::size_t n) {
    if (n > field.size()) n = field.size();
    return std::vector<int>(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(n));
}

// A four-byte counter; never reads past a shorter field.
std::uint32_t LittleEndian32(const std::vector<unsigned char>& b) {
    return static_cast<std::uint32_t>(
        ReadLittleEndian(b.data(), std::min<std::size_t>(b.size(), 4)));
}

}  // namespace

// Runs one monitoring round: static info if the last reply was not online, the status with its
// queries, the media list, the counters, then the store. A shutdown is passed on as an error; a
// printer that does not answer is a normal result, told through interval and status. The status
// object is filled just when something changed.
PIOErr VerrinSequence::UpdateStatus(Io& io, PrinterInfo& info, Spec& spec, int& interval,
                                    picojson::object& status, picojson::object& media,
                                    picojson::object&, picojson::object&,
                                    picojson::object& staticInfo) {
    boost::shared_ptr<const StatusReply> old = info.GetStatusReply();
    // Before the first stored reply an empty one of the family stands in, so the steps below can
    // compare against old without null checks.
    if (!old) old = GetFamily().NewStatusReply();
    if (!old->IsOnline()) {
        const PIOErr rc = GatherPrinterStaticInfo(io, info, spec, Params(), staticInfo);
        if (rc == PIOErr::Shutdown) return rc;
        // A failed static read ends the round early with interval and status untouched, unless the
        // old status text is StatusTextUpdating; then the status is read all the same.
        if (rc != PIOErr::OK && old->GetStatusText() != StatusTextUpdating) return PIOErr::OK;
    }

    const boost::shared_ptr<StatusReply> reply = GetFamily().NewStatusReply();
    bool changed = UpdatePrinterStatus(io, info, spec, *old, *reply);
    // A status read in part is never stored nor reported.
    if (SequencesStopped()) return PIOErr::Shutdown;

    // Without a usable reply the media and counter queries are skipped, as they would go to a
    // printer that does not answer. The change to offline is still stored.
    if (!reply->HasReply() || reply->GetStatusCode() == STATUS_CODE_Offline) {
        interval = kOfflineInterval;
        if (changed) StoreStatus(info, reply, status);
        return PIOErr::OK;
    }
    if (reply->HasJobName()) {
        interval = kJobInterval;
        // A job is printing: the media list is read again only when none is
        // kept yet.
        if (info.GetArray(JsonKey::media_changed_info).empty()) {
            RefreshMediaInfo(io, *reply, *old, info, spec, media, changed);
        }
    } else {
        interval = kIdleInterval;
        RefreshMediaInfo(io, *reply, *old, info, spec, media, changed);
    }
    // Runs after the status is complete because it may replace the counters that CarryOver copied
    // from the old reply, and may set changed by itself even when the status is the same.
    UpdateLongTermInfo(io, info, spec, *old, *reply, changed);
    // Asked a second time because the media and counter queries above also talk to the printer and
    // can be cut short by a stop.
    if (SequencesStopped()) return PIOErr::Shutdown;
    if (changed) StoreStatus(info, reply, status);
    return PIOErr::OK;
}

void VerrinSequence::StoreStatus(PrinterInfo& info, const boost::shared_ptr<StatusReply>& reply,
                                 picojson::object& status) {
    // Readers of the stored reply never see it change: everything,
    // the status JSON included, is done before it is published.
    MakeStatusJson(*reply, status);
    info.SetStatusReply(reply);
}

void VerrinSequence::UpdateLongTermInfo(Io& io, PrinterInfo& info, Spec& spec,
                                        const StatusReply& old, StatusReply& reply, bool& changed) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t last = static_cast<std::int64_t>(info.GetNumber(JsonKey::longterminfo_date));
    // With the last read at 1000, a round at 1060 still returns here and one at 1061 reads. The
    // date is set after a successful exchange, so a failed read is tried again in the next round.
    if (now - last <= kLongTermPeriod) return;
    NoticeCleaningInfo counters;
    if (GetLongTermInfo(io, spec, counters) != PIOErr::OK) return;
    info.SetValue(JsonKey::longterminfo_date, static_cast<double>(now));
    if (counters != old.GetNoticeCleaningInfo()) {
        reply.SetNoticeCleaningInfo(counters);
        changed = true;
    }
}

// Fills reply step by step and tells whether it differs from old. The family's rules place the ink
// slot query either ahead of the media step or behind the error details; it is sent even when the
// status read failed. CarryOver has to come before Differs, so that the comparison sees the
// finished reply.
bool VerrinSequence::UpdatePrinterStatus(Io& io, PrinterInfo& info, Spec& spec,
                                         const StatusReply& old, StatusReply& reply) {
    const InkSlotQuery inkSlots = GetFamily().GetStatusUpdateRules().inkSlotQuery;
    const bool read = ReadStatus(io, old, reply);
    if (inkSlots == InkSlotQuery::BeforeMediaStep) GetInkSlotState(io, info, spec, old, reply);
    if (read) {
        ApplyMediaRecord(info, old, reply);
        ReadErrorCodes(io, spec, reply);
    }
    if (inkSlots == InkSlotQuery::AfterErrorDetails) GetInkSlotState(io, info, spec, old, reply);
    ReadExtraStatus(io, info, spec, old, reply);
    UpdateCleaningProgress(info, old, reply);
    CarryOver(old, reply);
    return reply.Differs(old);
}

void VerrinSequence::ApplyMediaRecord(const PrinterInfo& info, const StatusReply& old,
                                      StatusReply& reply) {
    reply.ParseMediaRecord();
    // The media parameters are looked up again just when the bank has changed. For the same bank
    // the reply is left without them here and CarryOver brings the old ones along.
    if (reply.GetCurrentBank() != old.GetCurrentBank()) {
        picojson::value media = GetBankMediaParam(info, reply.GetCurrentBank());
        reply.SetMechaParam(media);
    }
}

void VerrinSequence::ReadExtraStatus(Io&, const PrinterInfo&, Spec&, const StatusReply&,
                                     StatusReply&) {}

void VerrinSequence::CarryOver(const StatusReply& old, StatusReply& reply) {
    // These two are overwritten whatever the earlier steps set. Newer long-term counters therefore
    // have to be set after this call, as UpdateStatus does.
    reply.SetCleaningAux(old.GetCleaningAux());
    reply.SetNoticeCleaningInfo(old.GetNoticeCleaningInfo());
    // An object found for a new bank is kept; a lookup that gave anything else falls back to the
    // old parameters.
    if (!reply.GetMechaParam().is<picojson::object>()) {
        picojson::value carried = old.GetMechaParam();
        reply.SetMechaParam(carried);
    }
}

ExchangeTexts VerrinSequence::StatusQueryTexts(const char* sendError) const {
    return ParseFailureTexts(GetFamily().GetStatusUpdateRules().parseFailureLog, sendError);
}

// Returns whether a status block arrived. On failure reply becomes a copy of old with the busy or
// offline code, so the last known details stay visible. A block that does not parse is logged but
// still counts as read, and the media and error steps follow.
bool VerrinSequence::ReadStatus(Io& io, const StatusReply& old, StatusReply& reply) {
    std::vector<std::uint8_t> block;
    const PIOErr rc = io.GetStatus(block);
    if (rc != PIOErr::OK) {
        if (io.IsPrinterBusy()) {
            reply.SetAsCopy(old, STATUS_CODE_Busy);
            zelko::Logger::GetInstance().Write(kUpdateLogName, __LINE__,
                                               MakeString("printer is busy. error: ", rc));
        } else {
            reply.SetAsCopy(old, STATUS_CODE_Offline);
            zelko::Logger::GetInstance().Write(kUpdateLogName, __LINE__,
                                               MakeString("status error: ", rc));
        }
        return false;
    }
    if (!reply.SetReply(block.data(), static_cast<int>(block.size()), 0)) {
        zelko::Logger::GetInstance().Write(kUpdateLogName, __LINE__, "status parse failed");
    }
    return true;
}

void VerrinSequence::GetInkSlotState(Io& io, const PrinterInfo& info, Spec& spec,
                                     const StatusReply& old, StatusReply& reply) {
    if (!Traits(info).hasInkSlots) return;
    // Set before the query, so that a failed exchange leaves the last known states in the reply.
    reply.SetInkSlotStates(old.GetInkSlotStates());
    auto pack = spec.InkSlotState();
    EscpCommand answer;
    const ExchangeTexts texts = StatusQueryTexts("ex0147 error ");
    LogSite site = SEQUENCE_SITE;
    if (GetFamily().GetStatusUpdateRules().inkSlotLogsAsUpdate) site.name = kUpdateLogName;
    if (ExchangeMatched(io, pack, site, answer, texts) != PIOErr::OK) {
        return;
    }
    // The states are counted by the byte before them, cut to what the reply
    // holds. A form without them is an answer of no states.
    const auto* matched = pack.GetMatchedReply();
    if (!matched->HasObj(FieldName::kN1) || !matched->HasObj(FieldName::kReplyField)) {
        reply.SetInkSlotStates({});
        return;
    }
    // The count is one byte, 0 to 255, and FirstBytes limits it to the field: a count of 4 with a
    // field of 3 bytes gives 3 states.
    const unsigned count = matched->GetObj<unsigned char>(Byte(FieldName::kN1, 0));
    reply.SetInkSlotStates(FirstBytes(
        matched->GetObj<std::vector<unsigned char>>(ESCP::EscpArray(FieldName::kReplyField, 0)),
        count));
}

void VerrinSequence::ReadErrorCodes(Io& io, Spec& spec, StatusReply& reply) {
    auto pack = spec.ErrorInfo();
    EscpCommand answer;
    const ExchangeTexts texts = StatusQueryTexts("ex060140 error ");
    // A failed query returns without touching the codes that reply already holds, and the status
    // update goes on.
    if (ExchangeMatched(io, pack, LogSite{kUpdateLogName, __LINE__}, answer, texts) != PIOErr::OK) {
        return;
    }
    const auto* matched = pack.GetMatchedReply();
    const unsigned count = matched->GetObj<unsigned char>(Byte(FieldName::kD0, 0));
    reply.SetErrorCodes(FirstBytes(
        matched->GetObj<std::vector<unsigned char>>(ESCP::EscpArray(FieldName::kD, 0)), count));
}

// Times a cleaning across rounds. While total time and status code stay the same, the stored start
// is used again; a change of either begins a new timing or clears the start. A total of zero
// always takes the second branch and so stores no start.
void VerrinSequence::UpdateCleaningProgress(PrinterInfo& info, const StatusReply& old,
                                            StatusReply& reply) {
    const int total = reply.GetCleaningTime();
    const std::int64_t now = MonotonicNanoseconds();
    std::int64_t start = kNoCleaningStart;
    if (total != 0 && total == old.GetCleaningTime() &&
        reply.GetStatusCode() == old.GetStatusCode()) {
        // The stored "no start" and any other value at or below zero are no
        // start the monotonic clock can have given.
        const double stored = info.GetNumber(JsonKey::cleaningstart_timepoint);
        if (stored > 0) start = NanosecondsFromSeconds(stored);
    } else {
        const int code = reply.GetStatusCode();
        if (total != 0 && (code == STATUS_CODE_Cleaning || code == STATUS_CODE_Initializing)) {
            start = now;
        }
        // Stored in seconds. The "no start" value becomes about -9.2e9, which the test for a value
        // above zero sorts out in the next round.
        info.SetValue(JsonKey::cleaningstart_timepoint,
                      static_cast<double>(start) / kNanosecondsPerSecond);
    }
    // With a start at 100 s, now at 130.7 s and a total of 60, this sets 30; from 160 s on it
    // stays at 60. In the round that sets the start the result is 0.
    if (start != kNoCleaningStart) reply.SetCleaningElapsed(ElapsedSeconds(start, now, total));
}

PIOErr VerrinSequence::SetOffline(Io& io, PrinterInfo& info, int& interval,
                                  picojson::object& status) {
    const boost::shared_ptr<const StatusReply> old = info.GetStatusReply();
    if (!old) return PIOErr::OK;
    // A reply that is neither online nor offline-busy is left as it is, so repeated calls do not
    // store the same state again. In that case, and with no reply stored, interval keeps its
    // value.
    if (!old->IsOnline() && !old->IsOfflineBusy()) return PIOErr::OK;
    const boost::shared_ptr<StatusReply> reply = GetFamily().NewStatusReply();
    if (io.IsPrinterBusy()) {
        reply->SetAsCopy(*old, STATUS_CODE_Busy);
        ZLOG("printer is busy.");
    } else {
        reply->SetAsCopy(*old, STATUS_CODE_Offline);
    }
    StoreStatus(info, reply, status);
    interval = kOfflineInterval;
    return PIOErr::OK;
}

PIOErr VerrinSequence::GetLongTermInfo(Io& io, Spec& spec, NoticeCleaningInfo& counters) {
    // Cleared first, so a failed exchange leaves zeros and not the caller's earlier values.
    counters = NoticeCleaningInfo();
    auto pack = spec.LongTermInfo();
    EscpCommand answer;
    const ExchangeTexts texts = StatusQueryTexts("ex4A error ");
    const PIOErr rc = ExchangeMatched(io, pack, SEQUENCE_SITE, answer, texts);
    if (rc != PIOErr::OK) return rc;
    const auto* matched = pack.GetMatchedReply();
    const auto field = [&](const ESCP::EscpArray& name) {
        return LittleEndian32(matched->GetObj<std::vector<unsigned char>>(name));
    };
    counters.seconds = field(ESCP::EscpArray(FieldName::kD1To4, 4));
    counters.length = field(ESCP::EscpArray(FieldName::kD5To8, 4));
    counters.pages = field(ESCP::EscpArray(FieldName::kD9To12, 4));
    return PIOErr::OK;
}

PIOErr VerrinSequence::GetLongTermInfo(Io& io, PrinterInfo&, Spec& spec, const Params&,
                                       picojson::object& result) {
    NoticeCleaningInfo counters;
    const PIOErr rc = GetLongTermInfo(io, spec, counters);
    // Nothing is put into result on failure. On success the two objects below are added empty
    // beside the counters, whose 32-bit values a double holds exactly.
    if (rc != PIOErr::OK) return rc;
    SetJsonValue(result, JsonKey::cleaningInfo, static_cast<double>(counters.seconds));
    SetJsonValue(result, JsonKey::cleaningLength, static_cast<double>(counters.length));
    SetJsonValue(result, JsonKey::cleaningPages, static_cast<double>(counters.pages));
    SetJsonValue(result, JsonKey::monitoring, picojson::object());
    SetJsonValue(result, JsonKey::jobData, picojson::object());
    return PIOErr::OK;
}

}  // namespace PrinterLib
