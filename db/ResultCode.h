#pragma once

namespace db {

// The database layer's result codes. They never leave the layer: the tables
// turn them into bool results or counts. A code is a failure when its
// failure bit (bit 15) is set.
namespace ResultCode {
constexpr int OK = 0;
constexpr int Row = 1;   // a result row is available
constexpr int Done = 2;  // the statement has run to completion

constexpr int FailureBit = 0x8000;
constexpr int Error = FailureBit | 1;        // SQL error or missing database
constexpr int CantOpen = FailureBit | 2;     // cannot open, or not a database
constexpr int NoStatement = FailureBit | 3;  // the statement has no compiled form
constexpr int Constraint = FailureBit | 4;
constexpr int Permission = FailureBit | 5;
constexpr int Authorization = FailureBit | 6;
constexpr int Reserved = FailureBit | 7;  // never produced
constexpr int NoMemory = FailureBit | 8;  // also: a missing output argument
constexpr int Other = FailureBit | 9;     // busy, locked, read-only, I/O, range ...
}  // namespace ResultCode

inline bool IsFailure(int code) { return (code & ResultCode::FailureBit) != 0; }

// The layer's code for a primary SQLite result code.
int MapSQLiteCode(int sqliteCode);

}  // namespace db
