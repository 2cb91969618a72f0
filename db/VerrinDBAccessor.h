#pragma once

#include <functional>
#include <memory>
#include <string>

#include "db/DBAccessor.h"
#include "db/SQLStatement.h"

// The process-wide path of the shared database file, from which every table
// object opens its connection unless it is given a path. Set once at
// start-up, before any table object is made; no check of the path.
void SetDBPath(const std::string& path);
std::string GetDBPath();

namespace VerrinDB {

// The base of every table class: one database path and, once needed, one
// connection of its own, opened by the first Prepare, Begin or BeginWrite and
// kept until the object goes (a failed open is tried again by the next call).
// A table object lives on the stack of one thread for one operation or a
// short series of them.
//
// Not copyable; not shared between threads.
class VerrinDBAccessor {
public:
    // Copies path, or the process-wide path when path is null.
    explicit VerrinDBAccessor(const char* path = nullptr);
    VerrinDBAccessor(const VerrinDBAccessor&) = delete;
    VerrinDBAccessor& operator=(const VerrinDBAccessor&) = delete;
    // Rolls back a transaction still open and closes the connection.
    virtual ~VerrinDBAccessor();

    // Compiles sql on the connection into *out (released with Release).
    // False when the database cannot be opened (*out untouched) or the text
    // does not compile (*out null).
    virtual bool Prepare(const char* sql, db::SQLStatement** out);
    // Finalizes, deletes and nulls *statement; nothing without a
    // connection or a statement.
    virtual void Release(db::SQLStatement** statement);
    // Starts a read transaction (deferred: its reads take the shared lock,
    // which the management program's open write transaction does not keep
    // out). True exactly when it started. REQUIRES: none open; the
    // transaction does not write (use BeginWrite).
    virtual bool Begin();
    // Ends the open transaction; nothing when none is open. A failed COMMIT
    // rolls back, leaves no transaction open and gives false.
    virtual bool Commit();
    virtual void Rollback();

    // Starts a write transaction: the write lock at once, waiting for
    // another writer up to the busy timeout; false when it could not be
    // had. Every transaction that writes begins with it. REQUIRES: none open.
    bool BeginWrite();

    const std::string& Path() const { return path_; }

protected:
    // Prepares sql, lets bind set its parameters and steps it once. True
    // when the step did not fail. The statement is released in every case.
    bool ExecuteWrite(const char* sql, const std::function<void(db::SQLStatement&)>& bind);
    // Rows changed by the last completed write of this object's connection.
    int ChangedRows();

private:
    bool EnsureOpen();
    // Records whether the connection's begin started a transaction.
    bool Started(int beginCode);

    struct Closer {
        void operator()(db::DBAccessor* connection) const { db::CloseDatabase(connection); }
    };

    std::string path_;
    std::unique_ptr<db::DBAccessor, Closer> connection_;
    bool inTransaction_ = false;
};

}  // namespace VerrinDB
