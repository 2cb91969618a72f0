#pragma once

#include "db/DBAccessor.h"

namespace db {

// DBAccessor on SQLite 3. Every open connection waits for other writers up
// to the busy timeout before it reports the database busy.
class SQLiteAccessor : public DBAccessor {
public:
    SQLiteAccessor() = default;
    ~SQLiteAccessor() override;

    // Records the access-log directory of path, then opens "file:" + path
    // (URI rules apply) read-write. A missing file gives CantOpen. Both opens
    // go through SharedDirectoryVfsName's VFS.
    int Open(const char* path) override;
    int Open16(const void* path) override;
    // Unfinalized statements do not keep the connection alive beyond their
    // own finalization (sqlite3_close_v2).
    int Close() override;
    // "BEGIN": deferred, for transactions that only read.
    int Begin() override;
    int Commit() override { return End(true); }
    int Rollback() override { return End(false); }
    int Prepare(const char* sql, SQLStatement** out) override;
    int Finalize(SQLStatement** statement) override;
    sqlite3* GetHandle() override { return handle_; }
    // Maps the code; every code but OK, ROW and DONE also writes SQLite's
    // error text of this connection to the access log.
    int CheckResult(int sqliteCode) override;
    bool IsOpen() const override { return handle_ != nullptr; }
    int End(bool commit) override;
    int Changes() override;
    // "BEGIN IMMEDIATE": the write lock is taken at once.
    int BeginWrite() override;

private:
    int Exec(const char* sql);
    // Keeps a freshly opened handle, or closes it when the open failed.
    int Adopt(sqlite3* handle, int sqliteCode);

    sqlite3* handle_ = nullptr;
};

// How long a connection waits for a lock held by another one.
constexpr int kDefaultBusyTimeoutMs = 5000;

namespace testing_only {
// Changes the busy timeout of connections opened from now on. The programs
// never call this.
void SetBusyTimeoutForTesting(int milliseconds);
}  // namespace testing_only

}  // namespace db
