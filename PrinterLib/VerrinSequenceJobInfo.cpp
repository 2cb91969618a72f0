// Job information and its accounting records.
#include <ctime>
#include <optional>
#include <string>

#include "PrinterLib/JobInfoParser.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/VerrinSequence.h"
#include "db/AccountingTable.h"
#include "messaging/JsonKeyConstants.h"
#include "support/DateTime.h"
#include "support/Logger.h"

namespace PrinterLib {

namespace {

using ByteField = ESCP::EscpValueElementBase<unsigned char>;
using Bytes = std::vector<unsigned char>;

// The printer keeps its last ten job records; 0 is the latest.
constexpr int kNewestRecord = 0;
// The record index is sent to the printer as one byte, and GatherJobInfo counts down from this
// value to 0.
constexpr int kOldestRecord = 9;
constexpr char kJobDateFormat[] = "%Y%m%d %H:%M:%S";
// Job dates carry whole seconds only, so the fraction is fixed text added after formatting, as in
// "20240305 14:07:09.000".
constexpr char kJobDateMilliseconds[] = ".000";

// The end of every range of stored records: a job dated by a printer whose
// clock runs ahead is found too.
db::Timestamp EndOfRecords() {
    db::Timestamp end;
    end.Set(9999, 12, 31, 23, 59, 59, 0);
    return end;
}

// Whether the table holds no record of the printer as late as jobDate.
bool IsNewJob(VerrinDB::AccountingTable& table, const std::string& printerKey, time_t jobDate) {
    std::vector<VerrinDB::HistoryRecord> newest;
    // With a limit of one, the result is either empty or holds the latest record of this printer.
    table.SelectNewest(printerKey, db::Timestamp(0, 0), EndOfRecords(), &newest, 1);
    // The comparison is strict: a job with the same second as the stored one counts as known, so
    // reading the same records again adds no duplicates. An empty table makes any dated job new.
    return newest.empty() || newest.front().datetime.GetTime() < jobDate;
}

}  // namespace

// Reads the records from oldest to latest, because IsNewJob compares with the latest stored date.
// If record 0 were inserted first, the older ones would no longer count as new and would be lost.
// Records inserted before an error return stay in the table.
PIOErr VerrinSequence::GatherJobInfo(Io& io, PrinterInfo& info, Spec& spec, const Params&,
                                     picojson::object& out) {
    auto pack = spec.JobInfo();
    const int currentYear = DateTime::Now().year;
    const std::string key = info.GetKey().ToUtf8();
    VerrinDB::AccountingTable table;
    for (int index = kOldestRecord; index >= kNewestRecord; --index) {
        const bool newest = index == kNewestRecord;
        pack.GetRequest().SetObj<unsigned char>(ByteField(FieldName::kM3, 0),
                                                static_cast<unsigned char>(index));
        EscpCommand reply;
        const PIOErr rc = ExchangeUnmatched(io, pack, SEQUENCE_SITE, reply);
        if (rc != PIOErr::OK) return rc;
        const ReplyResult result = pack.ParseReply(reply);
        if (result != ReplyResult::OK) {
            // An unreadable older record is skipped. When the latest one can't be read the result
            // is still OK, but out gets no date at all.
            if (!newest) continue;
            ZLOG("nothing much ", GetReplyResultText(result));
            return PIOErr::OK;
        }
        const Bytes record =
            pack.GetMatchedReply()->GetObj<Bytes>(ESCP::EscpArray(FieldName::kReplyField, 0));
        JobInfoParser parser;
        const JobInfoParser::Items items =
            parser.Parse(record.data(), record.data() + record.size());
        const auto dateItem = items.find(JobInfoParser::kJobDateItem);
        const std::optional<time_t> jobDate =
            dateItem == items.end() ? std::nullopt : JobDate(dateItem->second, currentYear);
        if (!jobDate) {
            ZLOG("not in date infomation.");
            // A latest record without a usable date is an error, while an older one only drops out
            // of the accounting.
            if (newest) return PIOErr::PrinterReply;
            continue;
        }
        const db::Timestamp when(*jobDate, 0);
        if (IsNewJob(table, key, *jobDate)) {
            table.Insert(VerrinDB::HistoryRecord{key, when, record});
            if (newest)
                SetJsonValue(out, JsonKey::date,
                             when.Format(kJobDateFormat) + kJobDateMilliseconds);
        } else if (newest) {
            // An empty date tells the caller that the latest job was already stored, unlike a
            // missing key, which means the record could not be read.
            SetJsonValue(out, JsonKey::date, "");
        }
    }
    return PIOErr::OK;
}

}  // namespace PrinterLib
