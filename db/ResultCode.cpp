/*
 * Translates primary SQLite result codes into the layer's own, so that callers can test one
 * failure bit.
 */
#include "db/ResultCode.h"

#include <sqlite3.h>

namespace db {

int MapSQLiteCode(int sqliteCode) {
    switch (sqliteCode) {
        case SQLITE_OK:
            return ResultCode::OK;
        case SQLITE_ROW:
            return ResultCode::Row;
        case SQLITE_DONE:
            return ResultCode::Done;
        case SQLITE_ERROR:
            return ResultCode::Error;
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
            return ResultCode::CantOpen;
        case SQLITE_CONSTRAINT:
            return ResultCode::Constraint;
        case SQLITE_PERM:
            return ResultCode::Permission;
        case SQLITE_AUTH:
            return ResultCode::Authorization;
        case SQLITE_NOMEM:
            return ResultCode::NoMemory;
        // SQLITE_BUSY and SQLITE_MISUSE land here, and so would an extended code such as
        // SQLITE_CONSTRAINT_UNIQUE, since the cases compare primary codes only.
        default:
            return ResultCode::Other;
    }
}

}  // namespace db
