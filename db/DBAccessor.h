#pragma once

struct sqlite3;

namespace db {

class SQLStatement;

// A connection to the database file. Every operation that reaches SQLite
// returns a ResultCode and writes SQLite's error text of a failure to the
// access log.
//
// Used by one thread at a time. Not copyable.
class DBAccessor {
public:
    DBAccessor() = default;
    DBAccessor(const DBAccessor&) = delete;
    DBAccessor& operator=(const DBAccessor&) = delete;
    // Closes the connection.
    virtual ~DBAccessor() = default;

    // Opens an existing database file read-write; never creates one.
    virtual int Open(const char* path) = 0;
    // The same for a NUL-terminated UTF-16 file name.
    virtual int Open16(const void* path) = 0;
    // Closed afterwards whatever the code.
    virtual int Close() = 0;
    // Starts a deferred transaction: no lock until its first statement, and
    // a read takes only the shared lock, which a writer's uncommitted
    // transaction (the management program's) does not keep out. Not for
    // transactions that write: see BeginWrite.
    virtual int Begin() = 0;
    virtual int Commit() = 0;
    virtual int Rollback() = 0;
    // Compiles sql into a new statement owned by the caller (release it with
    // Finalize); *out is null on failure.
    virtual int Prepare(const char* sql, SQLStatement** out) = 0;
    // Finalizes and deletes *statement and nulls it; a null one gives OK.
    virtual int Finalize(SQLStatement** statement) = 0;
    virtual sqlite3* GetHandle() = 0;
    virtual int CheckResult(int sqliteCode) = 0;
    virtual bool IsOpen() const = 0;
    virtual int End(bool commit) = 0;
    // Rows changed by the last completed INSERT, UPDATE or DELETE.
    virtual int Changes() = 0;
    // Starts a write transaction: the write lock is taken at once, waiting
    // for another writer up to the busy timeout (a deferred transaction that
    // read first would be refused the lock without waiting).
    virtual int BeginWrite() = 0;
};

// A new open connection to path, or null (the failure is in the access log).
// The caller owns it and releases it with CloseDatabase.
DBAccessor* OpenDatabase(const char* path);
// Closes and deletes db; null does nothing.
void CloseDatabase(DBAccessor* db);

}  // namespace db
