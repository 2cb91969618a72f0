/*
 * Holds the process-wide database path and gives each accessor its own lazily opened connection.
 * Prepare, Begin and BeginWrite open it on demand, and inTransaction_ records whether a
 * transaction is open, so that Commit, Rollback and the destructor end it once.
 */
#include "db/VerrinDBAccessor.h"

#include <sqlite3.h>

#include <mutex>

#include "db/ResultCode.h"
#include "support/ScopedFinally.h"

namespace {

std::mutex& PathMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold PathMutex for as long as they use the reference.
std::string& ProcessPath() {
    static std::string path;
    return path;
}

}  // namespace

void SetDBPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(PathMutex());
    ProcessPath() = path;
}

// The copy is made while the lock is still held.
std::string GetDBPath() {
    std::lock_guard<std::mutex> lock(PathMutex());
    return ProcessPath();
}

namespace VerrinDB {

// The path is fixed here; a later SetDBPath does not move an existing object.
VerrinDBAccessor::VerrinDBAccessor(const char* path)
    : path_(path != nullptr ? std::string(path) : GetDBPath()) {}

VerrinDBAccessor::~VerrinDBAccessor() {
    // Runs before connection_ is destroyed, so the rollback still has an open connection.
    if (connection_ && inTransaction_) Rollback();
}

bool VerrinDBAccessor::EnsureOpen() {
    if (!connection_) connection_.reset(db::OpenDatabase(path_.c_str()));
    return static_cast<bool>(connection_);
}

bool VerrinDBAccessor::Prepare(const char* sql, db::SQLStatement** out) {
    if (!EnsureOpen()) return false;
    return connection_->Prepare(sql, out) == db::ResultCode::OK;
}

void VerrinDBAccessor::Release(db::SQLStatement** statement) {
    if (connection_) connection_->Finalize(statement);
}

bool VerrinDBAccessor::Begin() { return EnsureOpen() && Started(connection_->Begin()); }

bool VerrinDBAccessor::BeginWrite() { return EnsureOpen() && Started(connection_->BeginWrite()); }

bool VerrinDBAccessor::Started(int beginCode) {
    inTransaction_ = beginCode == db::ResultCode::OK;
    return inTransaction_;
}

bool VerrinDBAccessor::Commit() {
    if (!connection_ || !inTransaction_) return false;
    // Cleared before the COMMIT: whatever its outcome, neither Rollback nor the destructor acts on
    // this transaction again.
    inTransaction_ = false;
    if (connection_->Commit() == db::ResultCode::OK) return true;
    // A COMMIT refused (a reader kept the lock past the busy timeout) leaves
    // the transaction open; end it here so the connection is usable again.
    sqlite3* handle = connection_->GetHandle();
    // Autocommit is 0 only while a transaction is open; SQLite may already have rolled back by
    // itself.
    if (handle != nullptr && sqlite3_get_autocommit(handle) == 0) connection_->Rollback();
    return false;
}

void VerrinDBAccessor::Rollback() {
    if (!connection_ || !inTransaction_) return;
    inTransaction_ = false;
    connection_->Rollback();
}

bool VerrinDBAccessor::ExecuteWrite(const char* sql,
                                    const std::function<void(db::SQLStatement&)>& bind) {
    db::SQLStatement* statement = nullptr;
    if (!Prepare(sql, &statement)) return false;
    // Also releases the statement when bind throws.
    zelko::scoped_finally release([this, &statement] { Release(&statement); });
    bind(*statement);
    return !db::IsFailure(statement->Execute());
}

int VerrinDBAccessor::ChangedRows() { return connection_ ? connection_->Changes() : 0; }

}  // namespace VerrinDB
