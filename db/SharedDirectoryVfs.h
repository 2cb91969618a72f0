#pragma once

namespace db {

// The SQLite VFS every connection of this layer opens with, for a database
// in a directory other users can write. It is the default VFS, except that
// - a rollback journal, WAL or shared-memory file is used only when nothing
//   or a regular file of one link is at its name: SQLite would wait for
//   ever opening a FIFO planted there, and would write into a file that a
//   second name leads to. A link, FIFO, socket, device, directory or second
//   name there makes the open fail with SQLITE_CANTOPEN at once, so the
//   access fails as for a database that cannot be opened. The name is only
//   looked at: opening and closing it here would end every lock the
//   process holds on the file;
// - a super-journal is never opened (SQLITE_CANTOPEN): these connections
//   never commit across databases, so the one a journal names is not theirs.
//
// Registers the VFS on the first call (thread-safe) and returns its name
// for sqlite3_open_v2; the process default stays SQLite's own.
const char* SharedDirectoryVfsName();

}  // namespace db
