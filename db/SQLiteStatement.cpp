/*
 * Drives one compiled SQLite statement: parameters are bound, the statement is stepped, and the
 * columns of the current row are read. Execute serves statements without rows, while a query
 * starts with ExecuteQuery and goes on with Next for as long as the code is Row. The by-name forms
 * turn the name into an index and call the by-index forms. SQLite's codes go to the owning
 * accessor, which maps and logs them.
 */
#include "db/SQLiteStatement.h"

#include <sqlite3.h>

#include "db/DBAccessLog.h"
#include "db/ResultCode.h"
#include "db/SQLiteAccessor.h"
#include "db/StoredTimestamp.h"
#include "support/String.h"

namespace db {

SQLiteStatement::~SQLiteStatement() {
    // No result mapping here: the owner may already be gone.
    if (statement_ != nullptr) sqlite3_finalize(statement_);
}

int SQLiteStatement::Prepare(const char* sql) {
    // A second Prepare would otherwise overwrite the pointer and leak the earlier compiled
    // statement.
    if (statement_ != nullptr) Finalize();
    // SQLite is not built to check for a closed connection or a null text.
    if (owner_->GetHandle() == nullptr || sql == nullptr) return CheckResult(SQLITE_MISUSE);
    // The -1 reads sql up to its NUL. Just the first statement of the text is compiled, as the
    // null last argument drops the position of the rest. After an error SQLite leaves statement_
    // null.
    return CheckResult(sqlite3_prepare_v2(owner_->GetHandle(), sql, -1, &statement_, nullptr));
}

int SQLiteStatement::Finalize() {
    if (statement_ == nullptr) return ResultCode::OK;
    // Returns the error of the last step, if it failed, so that failure is logged here once more.
    const int rc = sqlite3_finalize(statement_);
    statement_ = nullptr;
    return CheckResult(rc);
}

int SQLiteStatement::CheckResult(int sqliteCode) { return owner_->CheckResult(sqliteCode); }

// The name includes its prefix, as in ":id". An unknown name gives 0, which is no valid position,
// so the bind that follows fails with SQLITE_RANGE, mapped to Other.
int SQLiteStatement::ParameterIndex(const char* name) const {
    return statement_ != nullptr && name != nullptr ? sqlite3_bind_parameter_index(statement_, name)
                                                    : 0;
}

// As with the other binds, SQLite accepts this before the first step or after Reset; on a
// statement part way through its rows it answers SQLITE_MISUSE, mapped to Other.
int SQLiteStatement::BindBlob(int index, const void* data, int size) {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    return CheckResult(sqlite3_bind_blob(statement_, index, data, size, SQLITE_STATIC));
}

int SQLiteStatement::BindInt(int index, int value) {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    return CheckResult(sqlite3_bind_int(statement_, index, value));
}

int SQLiteStatement::BindInt64(int index, std::int64_t value) {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    return CheckResult(sqlite3_bind_int64(statement_, index, value));
}

int SQLiteStatement::BindDouble(int index, double value) {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    return CheckResult(sqlite3_bind_double(statement_, index, value));
}

int SQLiteStatement::BindNull(int index) {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    return CheckResult(sqlite3_bind_null(statement_, index));
}

int SQLiteStatement::BindText(int index, const std::string& text) {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    // SQLITE_TRANSIENT makes SQLite copy the text before returning. BindText16 and BindTimestamp
    // depend on it, because they pass temporaries.
    return CheckResult(sqlite3_bind_text(statement_, index, text.c_str(), -1, SQLITE_TRANSIENT));
}

int SQLiteStatement::BindText16(int index, const std::wstring& text) {
    return BindText(index, Narrow(text, "?"));
}

int SQLiteStatement::BindTimestamp(int index, const Timestamp& value) {
    return BindText(index, ToStoredText(value));
}

int SQLiteStatement::BindBlob(const char* name, const void* data, int size) {
    return BindBlob(ParameterIndex(name), data, size);
}
int SQLiteStatement::BindInt(const char* name, int value) {
    return BindInt(ParameterIndex(name), value);
}
int SQLiteStatement::BindInt64(const char* name, std::int64_t value) {
    return BindInt64(ParameterIndex(name), value);
}
int SQLiteStatement::BindDouble(const char* name, double value) {
    return BindDouble(ParameterIndex(name), value);
}
int SQLiteStatement::BindNull(const char* name) { return BindNull(ParameterIndex(name)); }
int SQLiteStatement::BindText(const char* name, const std::string& text) {
    return BindText(ParameterIndex(name), text);
}
int SQLiteStatement::BindText16(const char* name, const std::wstring& text) {
    return BindText16(ParameterIndex(name), text);
}
int SQLiteStatement::BindTimestamp(const char* name, const Timestamp& value) {
    return BindTimestamp(ParameterIndex(name), value);
}

int SQLiteStatement::GetExpandedSql(std::string& out) {
    out.clear();
    if (statement_ == nullptr) return ResultCode::OK;
    // SQLite gives null when memory runs out or the text would exceed its length limit; out then
    // stays empty and the result is still OK. The text belongs to the caller and must go back
    // through sqlite3_free.
    if (char* text = sqlite3_expanded_sql(statement_)) {
        out = text;
        sqlite3_free(text);
    }
    return ResultCode::OK;
}

// Rewinds the statement but keeps the bound values; ClearBindings is what sets them back to NULL.
int SQLiteStatement::Reset() {
    if (statement_ == nullptr) return ResultCode::OK;
    return CheckResult(sqlite3_reset(statement_));
}

int SQLiteStatement::ClearBindings() {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    return CheckResult(sqlite3_clear_bindings(statement_));
}

int SQLiteStatement::Execute() {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    std::string sql;
    GetExpandedSql(sql);
    // Declared before the step so that its lifetime spans it. The SQL is expanded beforehand,
    // leaving that work outside the measured time.
    DBAccessLog::ElapsedTime timer(std::move(sql));
    return CheckResult(sqlite3_step(statement_));
}

int SQLiteStatement::ExecuteQuery() {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    // The names are copied before the first step, so they are known even for a query without rows.
    columnNames_.clear();
    const int count = sqlite3_column_count(statement_);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement_, i);
        columnNames_.emplace_back(name != nullptr ? name : "");
    }
    std::string sql;
    GetExpandedSql(sql);
    DBAccessLog::ElapsedTime timer(std::move(sql));
    // There is no reset first: on a statement part way through its rows this moves to the next row
    // instead of starting again.
    return Next();
}

// Runs the query twice. With three rows the loop counts to 3 and ends on Done, then Reset rewinds,
// with the bindings kept, and the last Next returns Row on the first row. With no rows the count
// is 0 and the result Done.
int SQLiteStatement::RowCount(std::uint64_t* count) {
    if (count == nullptr) return ResultCode::NoMemory;
    *count = 0;
    int code = ExecuteQuery();
    while (code == ResultCode::Row) {
        ++*count;
        code = Next();
    }
    Reset();
    return Next();
}

// SQLite restarts a statement that is stepped again after Done, so a loop must stop at the first
// code other than Row.
int SQLiteStatement::Next() {
    if (statement_ == nullptr) return ResultCode::NoStatement;
    return CheckResult(sqlite3_step(statement_));
}

int SQLiteStatement::ColumnCount() {
    return statement_ != nullptr ? sqlite3_column_count(statement_) : 0;
}

int SQLiteStatement::Column(int index) const {
    if (statement_ == nullptr) return -1;
    const int column = index - 1;
    // sqlite3_data_count is 0 without a current row, which sqlite3_column_count is not, so this
    // one test covers both cases. In a row of three columns, 3 gives 2, while 0 and 4 give -1.
    return column >= 0 && column < sqlite3_data_count(statement_) ? column : -1;
}

int SQLiteStatement::GetBlob(int index, const void** data) {
    const int column = Column(index);
    // The blob is fetched before its size because fetching may convert the value and change its
    // length. A zero-length blob comes back as null with size 0, just like NULL.
    const void* bytes = column >= 0 ? sqlite3_column_blob(statement_, column) : nullptr;
    const int size = bytes != nullptr ? sqlite3_column_bytes(statement_, column) : 0;
    if (data != nullptr) *data = bytes;
    return size;
}

// SQLite converts other types, so the text "12" reads as 12 and "abc" as 0. A result of 0 can also
// mean NULL or no column; IsNull tells NULL from a stored 0.
int SQLiteStatement::GetInt(int index) {
    const int column = Column(index);
    return column >= 0 ? sqlite3_column_int(statement_, column) : 0;
}

std::int64_t SQLiteStatement::GetInt64(int index) {
    const int column = Column(index);
    return column >= 0 ? sqlite3_column_int64(statement_, column) : 0;
}

double SQLiteStatement::GetDouble(int index) {
    const int column = Column(index);
    return column >= 0 ? sqlite3_column_double(statement_, column) : 0.0;
}

std::string SQLiteStatement::GetString(int index) {
    const int column = Column(index);
    if (column < 0) return std::string();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr) return std::string();
    // The explicit length keeps NUL characters inside a stored text. It is asked after
    // sqlite3_column_text, so it counts the UTF-8 bytes.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::wstring SQLiteStatement::GetWString(int index) { return Widen(GetString(index), L"?"); }

Timestamp SQLiteStatement::GetTimestamp(int index) {
    const int column = Column(index);
    if (column < 0) return Timestamp();
    return FromStoredText(reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)));
}

// Ask before a getter converts the column, since SQLite leaves the type undefined after a
// conversion. A missing column or row also counts as null.
bool SQLiteStatement::IsNull(int index) {
    const int column = Column(index);
    return column < 0 || sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int SQLiteStatement::GetBlob(const char* name, const void** data) {
    return GetBlob(ColumnIndex(name), data);
}
int SQLiteStatement::GetInt(const char* name) { return GetInt(ColumnIndex(name)); }
std::int64_t SQLiteStatement::GetInt64(const char* name) { return GetInt64(ColumnIndex(name)); }
double SQLiteStatement::GetDouble(const char* name) { return GetDouble(ColumnIndex(name)); }
std::string SQLiteStatement::GetString(const char* name) { return GetString(ColumnIndex(name)); }
std::wstring SQLiteStatement::GetWString(const char* name) { return GetWString(ColumnIndex(name)); }
Timestamp SQLiteStatement::GetTimestamp(const char* name) {
    return GetTimestamp(ColumnIndex(name));
}
bool SQLiteStatement::IsNull(const char* name) { return IsNull(ColumnIndex(name)); }

// The comparison is case-sensitive. With the columns name and model, "model" gives 2 and "Model"
// gives 3, which Column then rejects. The list is filled by ExecuteQuery, so by-name getters need
// that call first and not just Next.
int SQLiteStatement::ColumnIndex(const char* name) {
    const std::string wanted = name != nullptr ? name : "";
    for (std::size_t i = 0; i < columnNames_.size(); ++i) {
        if (columnNames_[i] == wanted) return static_cast<int>(i) + 1;
    }
    return static_cast<int>(columnNames_.size()) + 1;
}

}  // namespace db
