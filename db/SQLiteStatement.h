/*
 * Implements SQLStatement by pairing a sqlite3_stmt with the accessor whose connection compiles
 * it. An object starts empty, gets its compiled form from Prepare and can be prepared again with
 * another text. Names are resolved in two ways: parameters by SQLite itself, columns from the list
 * kept by the last ExecuteQuery. Both lookups give an out-of-range position for an unknown name,
 * so the by-index forms handle that case.
 */
#pragma once

#include <string>
#include <vector>

#include "db/SQLStatement.h"

// Declared here because a pointer is all the class holds, which keeps sqlite3.h out of the files
// that include this one.
struct sqlite3_stmt;

namespace db {

class SQLiteAccessor;

// SQLStatement on SQLite 3.
//
// *owner must outlive the statement. A statement still compiled when it is
// destroyed is finalized then, so no path leaves SQLite's statement behind.
class SQLiteStatement : public SQLStatement {
public:
    // Compiles nothing; until Prepare succeeds, binding and stepping return NoStatement.
    explicit SQLiteStatement(SQLiteAccessor* owner) : owner_(owner) {}
    ~SQLiteStatement() override;

    int BindBlob(int index, const void* data, int size) override;
    int BindBlob(const char* name, const void* data, int size) override;
    int BindInt(int index, int value) override;
    int BindInt(const char* name, int value) override;
    int BindInt64(int index, std::int64_t value) override;
    int BindInt64(const char* name, std::int64_t value) override;
    int BindDouble(int index, double value) override;
    int BindDouble(const char* name, double value) override;
    int BindNull(int index) override;
    int BindNull(const char* name) override;
    int BindText(int index, const std::string& text) override;
    int BindText(const char* name, const std::string& text) override;
    int BindText16(int index, const std::wstring& text) override;
    int BindText16(const char* name, const std::wstring& text) override;
    int BindTimestamp(int index, const Timestamp& value) override;
    int BindTimestamp(const char* name, const Timestamp& value) override;

    int GetExpandedSql(std::string& out) override;
    int Reset() override;
    int ClearBindings() override;
    int Execute() override;
    int ExecuteQuery() override;
    int RowCount(std::uint64_t* count) override;
    int Next() override;
    int ColumnCount() override;

    int GetBlob(int index, const void** data) override;
    int GetBlob(const char* name, const void** data) override;
    int GetInt(int index) override;
    int GetInt(const char* name) override;
    std::int64_t GetInt64(int index) override;
    std::int64_t GetInt64(const char* name) override;
    double GetDouble(int index) override;
    double GetDouble(const char* name) override;
    std::string GetString(int index) override;
    std::string GetString(const char* name) override;
    std::wstring GetWString(int index) override;
    std::wstring GetWString(const char* name) override;
    Timestamp GetTimestamp(int index) override;
    Timestamp GetTimestamp(const char* name) override;
    bool IsNull(int index) override;
    bool IsNull(const char* name) override;

    // Drops the compiled form but not the object, which SQLiteAccessor::Finalize deletes
    // afterwards.
    int Finalize() override;
    int Prepare(const char* sql) override;
    int CheckResult(int sqliteCode) override;
    int ColumnIndex(const char* name) override;

private:
    int ParameterIndex(const char* name) const;
    // SQLite's 0-based column of a 1-based index, or -1 when there is no
    // such column in the current row.
    int Column(int index) const;

    // Not owned. Prepare takes the connection from it, and CheckResult uses it for mapping and
    // logging.
    SQLiteAccessor* owner_;
    // Owned. Null before Prepare, after Finalize and after a failed Prepare, so methods test it
    // before they pass it to SQLite.
    sqlite3_stmt* statement_ = nullptr;
    std::vector<std::string> columnNames_;  // of the last ExecuteQuery
};

}  // namespace db
