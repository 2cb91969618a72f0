#pragma once

#include <cstdint>
#include <string>

#include "db/Timestamp.h"

namespace db {

// A compiled SQL statement of one connection (see DBAccessor::Prepare).
// Positions of parameters and columns are 1-based. Every operation that
// reaches SQLite returns a ResultCode; operations on a statement without a
// compiled form return ResultCode::NoStatement. Getters read the current
// row; a column that is NULL, out of range or read with no current row
// gives 0, an empty text or a null blob.
//
// Used by one thread at a time. Not copyable.
class SQLStatement {
public:
    SQLStatement() = default;
    SQLStatement(const SQLStatement&) = delete;
    SQLStatement& operator=(const SQLStatement&) = delete;
    virtual ~SQLStatement() = default;

    // The bytes are not copied: they must stay valid until the statement is
    // stepped. Null data binds NULL.
    virtual int BindBlob(int index, const void* data, int size) = 0;
    virtual int BindBlob(const char* name, const void* data, int size) = 0;
    virtual int BindInt(int index, int value) = 0;
    virtual int BindInt(const char* name, int value) = 0;
    virtual int BindInt64(int index, std::int64_t value) = 0;
    virtual int BindInt64(const char* name, std::int64_t value) = 0;
    virtual int BindDouble(int index, double value) = 0;
    virtual int BindDouble(const char* name, double value) = 0;
    virtual int BindNull(int index) = 0;
    virtual int BindNull(const char* name) = 0;
    // The text up to its first NUL, copied.
    virtual int BindText(int index, const std::string& text) = 0;
    virtual int BindText(const char* name, const std::string& text) = 0;
    virtual int BindText16(int index, const std::wstring& text) = 0;
    virtual int BindText16(const char* name, const std::wstring& text) = 0;
    // As the text "YYYY-MM-DD hh:mm:ss.mmm" in local time.
    virtual int BindTimestamp(int index, const Timestamp& value) = 0;
    virtual int BindTimestamp(const char* name, const Timestamp& value) = 0;

    // The SQL with the bound values written in; empty when there is none.
    virtual int GetExpandedSql(std::string& out) = 0;
    virtual int Reset() = 0;
    virtual int ClearBindings() = 0;
    // Steps a statement that returns no rows, timed in the access log.
    // Done on completion.
    virtual int Execute() = 0;
    // Runs a query to its first row, timed in the access log, and keeps its
    // column names for the by-name getters. Row, Done or a failure.
    virtual int ExecuteQuery() = 0;
    // Counts the rows of the query, then leaves the statement on its first
    // row (Row) or done (Done). NoMemory when count is null.
    virtual int RowCount(std::uint64_t* count) = 0;
    virtual int Next() = 0;
    virtual int ColumnCount() = 0;

    // Stores the bytes through data (valid until the next step) and
    // returns their number.
    virtual int GetBlob(int index, const void** data) = 0;
    virtual int GetBlob(const char* name, const void** data) = 0;
    virtual int GetInt(int index) = 0;
    virtual int GetInt(const char* name) = 0;
    virtual std::int64_t GetInt64(int index) = 0;
    virtual std::int64_t GetInt64(const char* name) = 0;
    virtual double GetDouble(int index) = 0;
    virtual double GetDouble(const char* name) = 0;
    virtual std::string GetString(int index) = 0;
    virtual std::string GetString(const char* name) = 0;
    virtual std::wstring GetWString(int index) = 0;
    virtual std::wstring GetWString(const char* name) = 0;
    // The local second of a stored timestamp text, milliseconds 0, fields
    // out of their calendar ranges normalised; 0 seconds for NULL, a text
    // that is no timestamp or one whose arithmetic would overflow (see
    // FromStoredText in db/StoredTimestamp.h).
    virtual Timestamp GetTimestamp(int index) = 0;
    virtual Timestamp GetTimestamp(const char* name) = 0;
    virtual bool IsNull(int index) = 0;
    virtual bool IsNull(const char* name) = 0;

    virtual int Finalize() = 0;
    virtual int Prepare(const char* sql) = 0;
    virtual int CheckResult(int sqliteCode) = 0;
    // Position of the first column of the last ExecuteQuery with exactly
    // that name; the number of columns plus 1 when there is none.
    virtual int ColumnIndex(const char* name) = 0;
};

}  // namespace db
