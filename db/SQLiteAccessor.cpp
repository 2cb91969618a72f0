/*
 * Opens and closes one SQLite connection, runs its transaction commands and creates the statements
 * compiled on it. Both opens end in Adopt, which keeps the handle or closes it again. SQLite's
 * codes pass through CheckResult, which maps them and logs failures. Statements keep a pointer to
 * their accessor, so they have to be finalized before CloseDatabase deletes it.
 */
#include "db/SQLiteAccessor.h"

#include <sqlite3.h>

#include <atomic>
#include <string>

#include "db/DBAccessLog.h"
#include "db/ResultCode.h"
#include "db/SQLiteStatement.h"
#include "db/SharedDirectoryVfs.h"
#include "support/String.h"

namespace db {
namespace {

constexpr char kUriScheme[] = "file:";
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI;
constexpr char kBegin[] = "BEGIN";
constexpr char kBeginWrite[] = "BEGIN IMMEDIATE";
constexpr char kCommit[] = "COMMIT";
constexpr char kRollback[] = "ROLLBACK";

std::atomic<int>& BusyTimeoutMs() {
    static std::atomic<int> milliseconds{kDefaultBusyTimeoutMs};
    return milliseconds;
}

// A NUL-terminated UTF-16 text (native order) in UTF-8; a lone surrogate
// becomes "?".
std::string Utf16ToUtf8(const void* text) {
    std::wstring wide;
    for (const char16_t* p = static_cast<const char16_t*>(text); *p != 0; ++p) {
        const char32_t c = *p;
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // Looking at p[1] stays inside the text, as it is at worst the terminating 0.
            wide += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00));
            ++p;
        } else {
            wide += static_cast<wchar_t>(c);
        }
    }
    return Narrow(wide, "?");
}

}  // namespace

SQLiteAccessor::~SQLiteAccessor() { Close(); }

int SQLiteAccessor::Open(const char* path) {
    Close();
    const std::string name = path != nullptr ? path : "";
    DBAccessLog::RecordDirectoryOf(name);
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2((kUriScheme + name).c_str(), &handle, kOpenFlags, SharedDirectoryVfsName());
    return Adopt(handle, rc);
}

// Without URI rules, but like Open never creating the file: the database
// belongs to the management program.
int SQLiteAccessor::Open16(const void* path) {
    Close();
    const std::string name = path != nullptr ? Utf16ToUtf8(path) : std::string();
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(name.c_str(), &handle, SQLITE_OPEN_READWRITE, SharedDirectoryVfsName());
    return Adopt(handle, rc);
}

int SQLiteAccessor::Adopt(sqlite3* handle, int sqliteCode) {
    // Stored before the check so that CheckResult can log this handle's own message. SQLite
    // usually returns a handle even when the open fails, so the failure path must close it;
    // closing a null handle does nothing.
    handle_ = handle;
    const int code = CheckResult(sqliteCode);
    if (code != ResultCode::OK) {
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        return code;
    }
    sqlite3_busy_timeout(handle_, BusyTimeoutMs().load());
    return code;
}

int SQLiteAccessor::Close() {
    if (handle_ == nullptr) return ResultCode::OK;
    const int code = CheckResult(sqlite3_close_v2(handle_));
    handle_ = nullptr;
    return code;
}

int SQLiteAccessor::Begin() { return Exec(kBegin); }

int SQLiteAccessor::BeginWrite() { return Exec(kBeginWrite); }

int SQLiteAccessor::End(bool commit) { return Exec(commit ? kCommit : kRollback); }

int SQLiteAccessor::Exec(const char* sql) {
    if (handle_ == nullptr) return CheckResult(SQLITE_MISUSE);
    return CheckResult(sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr));
}

// On success the caller owns *out and gives it back through Finalize; on failure *out is null. A
// blank sql compiles without error to nothing, so the result is OK with a statement whose steps
// return NoStatement.
int SQLiteAccessor::Prepare(const char* sql, SQLStatement** out) {
    auto* statement = new SQLiteStatement(this);
    const int code = statement->Prepare(sql);
    if (code != ResultCode::OK) {
        delete statement;
        statement = nullptr;
    }
    *out = statement;
    return code;
}

int SQLiteAccessor::Finalize(SQLStatement** statement) {
    if (statement == nullptr || *statement == nullptr) return ResultCode::OK;
    // SQLite repeats the error of the last step here, so a failed statement gives a failure again.
    // The object is deleted either way.
    const int code = (*statement)->Finalize();
    delete *statement;
    *statement = nullptr;
    return code;
}

int SQLiteAccessor::CheckResult(int sqliteCode) {
    const int code = MapSQLiteCode(sqliteCode);
    if (sqliteCode != SQLITE_OK && sqliteCode != SQLITE_ROW && sqliteCode != SQLITE_DONE) {
        // The connection's message describes its latest call, so a code must be checked before
        // SQLite is called again.
        DBAccessLog::Write(handle_ != nullptr ? sqlite3_errmsg(handle_)
                                              : sqlite3_errstr(sqliteCode));
    }
    return code;
}

// Counts the rows of the latest completed INSERT, UPDATE or DELETE, so read it before the next
// write.
int SQLiteAccessor::Changes() { return handle_ != nullptr ? sqlite3_changes(handle_) : 0; }

DBAccessor* OpenDatabase(const char* path) {
    auto* db = new SQLiteAccessor();
    if (db->Open(path) != ResultCode::OK) {
        CloseDatabase(db);
        return nullptr;
    }
    return db;
}

void CloseDatabase(DBAccessor* db) {
    if (db == nullptr) return;
    db->Close();
    delete db;
}

namespace testing_only {
void SetBusyTimeoutForTesting(int milliseconds) { BusyTimeoutMs() = milliseconds; }
}  // namespace testing_only

}  // namespace db
