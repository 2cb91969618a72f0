/*
 * Keeps the media-file catalogue and turns a QueryCondition into SQL. A query goes through two
 * matching passes: MakeWhere writes a named parameter for each test, and BindValues later binds a
 * value under the same name, both taking it from ParameterName. kFields ties a field number to its
 * column, its parameter and the type of its value, so it must stay in step with the select's
 * column order and the numbers callers use. The reading methods end in ForEachRow, which runs the
 * select and hands each row to a callback.
 */
#include "db/KmfInfoTable.h"

#include <memory>

#include "db/ResultCode.h"
#include "support/ScopedFinally.h"

namespace VerrinDB {
namespace {

// SQLite's REPLACE removes a row that conflicts on a unique key and inserts the new one, so no
// column keeps its old value. The column order here is the order of the parameter numbers bound in
// Replace.
constexpr char kReplace[] =
    "\nREPLACE INTO kmf_files(id, series, data_type, name, text_data, kmf_timestamp, publish, "
    "serial, manufacturer, media_name, base_media, info_flg, status, registered_at) \nVALUES(?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n\t";
constexpr char kUpdateStatus[] = "update kmf_files set status = ? where id = ? and series = ?";
constexpr char kCount[] = "SELECT COUNT(1) FROM kmf_files";
constexpr char kSelect[] =
    "SELECT id, series, data_type, name, text_data, kmf_timestamp, publish, serial, "
    "manufacturer, media_name, base_media, info_flg, status, registered_at FROM kmf_files";

// Decides which value member of a Condition is bound and by which Bind call. A new kind needs a
// case in BindValues, or its parameter stays unbound and SQLite reads it as NULL.
enum class Kind { Int64, Text, Int, Timestamp };

struct Field {
    const char* column;
    const char* parameter;
    Kind kind;
};

// Field n is kFields[n - 1]; the order is the table's and the select's.
constexpr Field kFields[] = {
    {"id", "@ID", Kind::Int64},
    {"series", "@Series", Kind::Text},
    {"data_type", "@Type", Kind::Text},
    {"name", "@FileName", Kind::Text},
    {"text_data", "@Data", Kind::Text},
    {"kmf_timestamp", "@Timestamp", Kind::Int64},
    {"publish", "@Publish", Kind::Text},
    {"serial", "@Serial", Kind::Text},
    {"manufacturer", "@Manufacturer", Kind::Text},
    {"media_name", "@MediaName", Kind::Text},
    {"base_media", "@BaseMedia", Kind::Int},
    {"info_flg", "@InfoFlg", Kind::Int},
    {"status", "@Status", Kind::Int},
    {"registered_at", "@Registered", Kind::Timestamp},
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

// Operators and directions are copied into the SQL text because they cannot be bound, so only an
// exact match with an entry is let through. The comparison is case-sensitive: "LIKE" is accepted,
// "like" and "desc" are refused.
constexpr const char* kOperators[] = {"=", "<>", "!=", "<", "<=", ">", ">=", "LIKE"};
constexpr const char* kDirections[] = {"ASC", "DESC"};

// Field numbers start at 1, so 6 gives kFields[5], kmf_timestamp. Null for 0, which is the default
// of a Condition or Order left unset, for negative numbers and for 15 and above.
const Field* FindField(int field) {
    return field >= 1 && field <= kFieldCount ? &kFields[field - 1] : nullptr;
}

template <std::size_t N>
bool OneOf(const std::string& text, const char* const (&accepted)[N]) {
    for (const char* candidate : accepted) {
        if (text == candidate) return true;
    }
    return false;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

bool KmfInfoTable::QueryCondition::IsValid() const {
    for (const Condition& c : conditions) {
        if (FindField(c.field) == nullptr || !OneOf(c.operatorText, kOperators)) return false;
    }
    for (const Order& o : orderings) {
        if (FindField(o.field) == nullptr || !OneOf(o.direction, kDirections)) return false;
    }
    return true;
}

// Counts the tests of the same field up to and including this one. For tests on fields 1, 2 and 1,
// the names are "@ID", "@Series" and "@ID_2"; without the suffix both id tests would share one
// parameter and the later value would replace the earlier. The index must be in range and the
// field valid, since the result of FindField is used unchecked.
std::string KmfInfoTable::QueryCondition::ParameterName(std::size_t conditionIndex) const {
    const int field = conditions[conditionIndex].field;
    int occurrence = 1;
    for (std::size_t i = 0; i < conditionIndex; ++i) {
        if (conditions[i].field == field) ++occurrence;
    }
    std::string name = FindField(field)->parameter;
    if (occurrence > 1) name += "_" + std::to_string(occurrence);
    return name;
}

// Builds the tests in a local list and assigns *where only after all have passed. A test of status
// ">=" and one of series "=" give " WHERE status >= @Status AND series = @Series".
bool KmfInfoTable::QueryCondition::MakeWhere(std::string* where) const {
    std::vector<std::string> tests;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const Field* field = FindField(conditions[i].field);
        if (field == nullptr || !OneOf(conditions[i].operatorText, kOperators)) return false;
        tests.push_back(std::string(field->column) + " " + conditions[i].operatorText + " " +
                        ParameterName(i));
    }
    *where = tests.empty() ? std::string() : " WHERE " + Join(tests, " AND ");
    return true;
}

bool KmfInfoTable::QueryCondition::MakeOrderBy(std::string* orderBy) const {
    std::vector<std::string> parts;
    for (const Order& o : orderings) {
        if (FindField(o.field) == nullptr || !OneOf(o.direction, kDirections)) return false;
        // SQLite reads a bare integer in ORDER BY as the position of a result column. Field 13
        // sorts by status only because kSelect lists the columns in field-number order; reordering
        // that list would change the sorting without an error.
        parts.push_back(std::to_string(o.field) + " " + o.direction);
    }
    *orderBy = parts.empty() ? std::string() : " ORDER BY " + Join(parts, ", ");
    return true;
}

std::string KmfInfoTable::QueryCondition::MakeLimit() const {
    // The offset goes with the limit: limit 20 and offset 40 skip 40 rows and return up to 20,
    // while limit 0 and offset 40 return every row from the first.
    if (limit <= 0) return std::string();
    return " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset);
}

void KmfInfoTable::QueryCondition::BindValues(db::SQLStatement& statement) const {
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const Condition& c = conditions[i];
        const Field* field = FindField(c.field);
        // A field without an entry has no parameter to bind, and ParameterName would dereference
        // null for it.
        if (field == nullptr) continue;
        const std::string name = ParameterName(i);
        switch (field->kind) {
            case Kind::Int64:
                statement.BindInt64(name.c_str(), c.int64Value);
                break;
            case Kind::Text:
                statement.BindText(name.c_str(), c.textValue);
                break;
            case Kind::Int:
                statement.BindInt(name.c_str(), c.intValue);
                break;
            case Kind::Timestamp:
                statement.BindTimestamp(name.c_str(), c.timestampValue);
                break;
        }
    }
}

bool KmfInfoTable::Replace(const KmfRecord& r) {
    return ExecuteWrite(kReplace, [&r](db::SQLStatement& st) {
        st.BindInt64(1, r.id);
        st.BindText(2, r.series);
        st.BindText(3, r.data_type);
        st.BindText(4, r.name);
        st.BindText(5, r.text_data);
        st.BindInt64(6, r.kmf_timestamp);
        st.BindText(7, r.publish);
        st.BindText(8, r.serial);
        st.BindText(9, r.manufacturer);
        st.BindText(10, r.media_name);
        st.BindInt(11, r.base_media);
        st.BindInt(12, r.info_flg);
        st.BindInt(13, r.status);
        st.BindTimestamp(14, r.registered_at);
    });
}

bool KmfInfoTable::UpdateStatus(std::int64_t id, const std::string& series, int status) {
    return ExecuteWrite(kUpdateStatus, [&](db::SQLStatement& st) {
        // The parameters follow the placeholders in the text, so the new status comes first and
        // the key after it.
        st.BindInt(1, status);
        st.BindInt64(2, id);
        st.BindText(3, series);
    });
}

int KmfInfoTable::Count() { return Count(QueryCondition()); }

// Uses only the tests of the condition. Orderings, limit and offset are ignored, so the result is
// the number of all matching rows even for a paged query, and a refused ordering does not make it
// fail.
int KmfInfoTable::Count(const QueryCondition& condition) {
    std::string where;
    if (!condition.MakeWhere(&where)) return -1;
    const std::string sql = kCount + where;
    db::SQLStatement* st = nullptr;
    if (!Prepare(sql.c_str(), &st)) return -1;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    condition.BindValues(*st);
    // COUNT without GROUP BY yields one row even when nothing matches, so a result that is not a
    // failure has a value to read.
    if (db::IsFailure(st->ExecuteQuery())) return -1;
    return st->GetInt(1);
}

bool KmfInfoTable::ForEachRow(const QueryCondition& condition,
                              const std::function<void(std::uint64_t)>& reserve,
                              const std::function<void(db::SQLStatement&)>& row) {
    std::string where, orderBy;
    // A refused condition ends here, before the database is touched and before either callback
    // runs.
    if (!condition.MakeWhere(&where) || !condition.MakeOrderBy(&orderBy)) return false;
    const std::string sql = kSelect + where + orderBy + condition.MakeLimit();
    db::SQLStatement* st = nullptr;
    if (!Prepare(sql.c_str(), &st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    condition.BindValues(*st);
    std::uint64_t count = 0;
    // Stands in for ExecuteQuery: its code starts the loop, so the statement must already be on
    // its first row when it returns Row. The count is only a hint for reserve, which is called
    // even when the code is a failure; the loop relies on the code alone.
    int code = st->RowCount(&count);
    reserve(count);
    while (code == db::ResultCode::Row) {
        row(*st);
        code = st->Next();
    }
    return !db::IsFailure(code);
}

bool KmfInfoTable::Get(const QueryCondition& condition, std::vector<KmfRecord>* records) {
    records->clear();
    return ForEachRow(
        condition, [records](std::uint64_t count) { records->reserve(count); },
        [this, records](db::SQLStatement& st) {
            KmfRecord record;
            ReadRow(&st, &record);
            records->push_back(std::move(record));
        });
}

bool KmfInfoTable::Select(const QueryCondition& condition, std::vector<KmfRecord*>* records) {
    // Runs before the condition is checked, so the old records are gone even when the query is
    // refused. Each pointer must come from new and occur once in the vector; null entries do no
    // harm.
    for (KmfRecord* record : *records) delete record;
    records->clear();
    return ForEachRow(
        condition, [records](std::uint64_t count) { records->reserve(count); },
        [this, records](db::SQLStatement& st) {
            // The unique_ptr holds the record until the vector has its pointer, so an exception
            // from ReadRow or push_back does not leak it. release() then leaves the vector's owner
            // responsible for deleting it.
            auto record = std::make_unique<KmfRecord>();
            ReadRow(&st, record.get());
            records->push_back(record.get());
            record.release();
        });
}

bool KmfInfoTable::GetAll(std::vector<KmfRecord>* records) {
    return Get(QueryCondition(), records);
}

bool KmfInfoTable::SelectAll(std::vector<KmfRecord*>* records) {
    return Select(QueryCondition(), records);
}

// Builds the query " WHERE id = @ID AND series = @Series LIMIT 1 OFFSET 0" and reads into a local
// vector, so *record is assigned only once a row is there. A failed query and a missing row both
// give false.
bool KmfInfoTable::Get(std::int64_t id, const std::string& series, KmfRecord* record) {
    QueryCondition condition;
    QueryCondition::Condition byId;
    byId.field = 1;
    byId.int64Value = id;
    byId.operatorText = "=";
    QueryCondition::Condition bySeries;
    bySeries.field = 2;
    bySeries.textValue = series;
    bySeries.operatorText = "=";
    condition.conditions = {byId, bySeries};
    condition.limit = 1;
    std::vector<KmfRecord> found;
    if (!Get(condition, &found) || found.empty()) return false;
    *record = found.front();
    return true;
}

// Looks columns up by name, so the order of the select does not matter here, but each name must
// appear in it. Being virtual, an override changes what both Get and Select read.
void KmfInfoTable::ReadRow(db::SQLStatement* st, KmfRecord* record) {
    record->id = st->GetInt64("id");
    record->series = st->GetString("series");
    record->data_type = st->GetString("data_type");
    record->name = st->GetString("name");
    record->text_data = st->GetString("text_data");
    record->kmf_timestamp = st->GetInt64("kmf_timestamp");
    record->publish = st->GetString("publish");
    record->serial = st->GetString("serial");
    record->manufacturer = st->GetString("manufacturer");
    record->media_name = st->GetString("media_name");
    record->base_media = st->GetInt("base_media");
    record->info_flg = st->GetInt("info_flg");
    record->status = st->GetInt("status");
    record->registered_at = st->GetTimestamp("registered_at");
}

}  // namespace VerrinDB
