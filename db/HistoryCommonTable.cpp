/*
 * Writes, reads and deletes dated byte records in the table that the subclass names. Each
 * operation splices TableName() into its SQL, because SQLite cannot bind a table name, and binds
 * the values as parameters. Insert and Delete hand their text and a binder to ExecuteWrite; Select
 * and SelectNewest differ only in the ORDER BY text they pass to SelectOrdered. The range text and
 * BindRange belong together: parameters 1 to 3 are the range, and 4, when present, is the limit.
 */
#include "db/HistoryCommonTable.h"

#include <ctime>

#include "db/ResultCode.h"
#include "support/ScopedFinally.h"

namespace VerrinDB {
namespace {

constexpr char kColumns[] = "(printer_id, datetime, data)";
constexpr char kRange[] = " WHERE printer_id = ? AND datetime BETWEEN ? AND ?";
constexpr char kOldestFirst[] = " ORDER BY datetime";
constexpr char kNewestFirst[] = " ORDER BY datetime DESC";
constexpr char kLimit[] = " LIMIT ?";

// A range that ends at 0 seconds ends now.
db::Timestamp RangeEnd(const db::Timestamp& to) {
    // Applied to the end of a range only; a start of 0 seconds is bound as it is.
    return to.GetTime() == 0 ? db::Timestamp(time(nullptr), 0) : to;
}

void BindRange(db::SQLStatement& st, const std::string& printer_id, const db::Timestamp& from,
               const db::Timestamp& to) {
    st.BindText(1, printer_id);
    st.BindTimestamp(2, from);
    st.BindTimestamp(3, RangeEnd(to));
}

HistoryRecord ReadRow(db::SQLStatement& st) {
    HistoryRecord record;
    record.printer_id = st.GetString(1);
    record.datetime = st.GetTimestamp(2);
    const void* data = nullptr;
    const int size = st.GetBlob(3, &data);
    if (data != nullptr) {
        // Copies the bytes, so the record no longer depends on the statement's buffer after Next
        // or Release. A null pointer leaves data empty.
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        record.data.assign(bytes, bytes + size);
    }
    return record;
}

}  // namespace

bool HistoryCommonTable::Insert(const HistoryRecord& record) {
    const std::string sql = "INSERT INTO " + TableName() + kColumns + " VALUES(?, ?, ?)";
    return ExecuteWrite(sql.c_str(), [&record](db::SQLStatement& st) {
        st.BindText(1, record.printer_id);
        st.BindTimestamp(2, record.datetime);
        // data() of an empty vector may or may not be null, so empty data is passed explicitly as
        // null with size 0.
        st.BindBlob(3, record.data.empty() ? nullptr : record.data.data(),
                    static_cast<int>(record.data.size()));
    });
}

bool HistoryCommonTable::Select(const std::string& printer_id, const db::Timestamp& from,
                                const db::Timestamp& to, std::vector<HistoryRecord>* rows,
                                long limit) {
    return SelectOrdered(kOldestFirst, printer_id, from, to, rows, limit);
}

bool HistoryCommonTable::SelectNewest(const std::string& printer_id, const db::Timestamp& from,
                                      const db::Timestamp& to, std::vector<HistoryRecord>* rows,
                                      long limit) {
    return SelectOrdered(kNewestFirst, printer_id, from, to, rows, limit);
}

bool HistoryCommonTable::SelectOrdered(const char* order, const std::string& printer_id,
                                       const db::Timestamp& from, const db::Timestamp& to,
                                       std::vector<HistoryRecord>* rows, long limit) {
    std::string sql = "SELECT printer_id, datetime, data FROM " + TableName() + kRange + order;
    // Without a limit the text has no fourth placeholder, so the bind below repeats this test.
    if (limit > 0) sql += kLimit;
    db::SQLStatement* st = nullptr;
    if (!Prepare(sql.c_str(), &st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    BindRange(*st, printer_id, from, to);
    if (limit > 0) st->BindInt64(4, limit);
    int code = st->ExecuteQuery();
    // The end of the rows and a failed step both leave this loop; IsFailure then tells them apart.
    while (code == db::ResultCode::Row) {
        rows->push_back(ReadRow(*st));
        code = st->Next();
    }
    return !db::IsFailure(code);
}

bool HistoryCommonTable::Delete(const std::string& printer_id, const db::Timestamp& from,
                                const db::Timestamp& to) {
    const std::string sql = "DELETE FROM " + TableName() + kRange;
    return ExecuteWrite(sql.c_str(),
                        [&](db::SQLStatement& st) { BindRange(st, printer_id, from, to); });
}

}  // namespace VerrinDB
