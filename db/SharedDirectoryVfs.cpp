#include "db/SharedDirectoryVfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace db {
namespace {

constexpr char kVfsName[] = "verrin-shared-directory";

// What SQLite allocates for each file of this VFS: this header, then the
// default VFS's own file at kRealOffset.
struct GuardedFile {
    sqlite3_file base;  // pMethods: &methods, or null while nothing is open
    // The main database's name, valid until xClose (SQLite keeps it), for
    // the "-shm" file the default VFS opens inside xShmMap; null for the
    // other files.
    const char* databaseName;
    // The real file's methods, each one forwarded where the real file has
    // it and null where it has none.
    sqlite3_io_methods methods;
};
constexpr int kRealOffset = (sizeof(GuardedFile) + 7) & ~7;

sqlite3_vfs* Default(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
}

// Nothing at path, or a regular file of one link. A link, FIFO, socket,
// device or directory is refused, and so is a second name of a file
// (SQLite never makes one) and a name that cannot be looked at. The name is
// only looked at, never opened: SQLite holds its locks as POSIX record
// locks on these files, and this process closing any descriptor of one
// would end them all.
bool MissingOrRegular(const std::string& path) {
    struct stat st;
    if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

constexpr int kCheckedKinds = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL;

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

// The default VFS opens "<database>-shm" here, on the first map of the
// connection, with a plain open that a FIFO would stall.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    const char* database = reinterpret_cast<GuardedFile*>(f)->databaseName;
    if (database != nullptr && !MissingOrRegular(std::string(database) + "-shm")) {
        *out = nullptr;
        return SQLITE_CANTOPEN;
    }
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// SQLite asks a file for what it can do by the methods its table has (no
// xShmMap: no shared memory), so a file gets exactly the real file's: ours
// where the real table has one, null where it has none, none beyond the
// versions known here.
template <typename Method>
Method Like(Method real, Method ours) {
    return real != nullptr ? ours : nullptr;
}

void CopyMethodsOf(const sqlite3_io_methods& real, sqlite3_io_methods& out) {
    out = {};
    out.iVersion = std::clamp(real.iVersion, 1, 3);
    out.xClose = Like(real.xClose, Close);
    out.xRead = Like(real.xRead, Read);
    out.xWrite = Like(real.xWrite, Write);
    out.xTruncate = Like(real.xTruncate, Truncate);
    out.xSync = Like(real.xSync, Sync);
    out.xFileSize = Like(real.xFileSize, FileSize);
    out.xLock = Like(real.xLock, Lock);
    out.xUnlock = Like(real.xUnlock, Unlock);
    out.xCheckReservedLock = Like(real.xCheckReservedLock, CheckReservedLock);
    out.xFileControl = Like(real.xFileControl, FileControl);
    out.xSectorSize = Like(real.xSectorSize, SectorSize);
    out.xDeviceCharacteristics = Like(real.xDeviceCharacteristics, DeviceCharacteristics);
    if (out.iVersion >= 2) {
        out.xShmMap = Like(real.xShmMap, ShmMap);
        out.xShmLock = Like(real.xShmLock, ShmLock);
        out.xShmBarrier = Like(real.xShmBarrier, ShmBarrier);
        out.xShmUnmap = Like(real.xShmUnmap, ShmUnmap);
    }
    if (out.iVersion >= 3) {
        out.xFetch = Like(real.xFetch, Fetch);
        out.xUnfetch = Like(real.xUnfetch, Unfetch);
    }
}

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* guarded = reinterpret_cast<GuardedFile*>(file);
    guarded->base.pMethods = nullptr;
    guarded->databaseName = (flags & SQLITE_OPEN_MAIN_DB) != 0 ? name : nullptr;
    // No connection here commits across databases, so a super-journal is
    // never ours: the one a journal beside the database names was put there
    // by someone else, and after the rollback SQLite would delete whatever
    // file it names.
    if ((flags & SQLITE_OPEN_SUPER_JOURNAL) != 0) return SQLITE_CANTOPEN;
    if (name != nullptr && (flags & kCheckedKinds) != 0 && !MissingOrRegular(name)) {
        return SQLITE_CANTOPEN;
    }
    sqlite3_file* real = Real(file);
    const int rc = Default(vfs)->xOpen(Default(vfs), name, real, flags, outFlags);
    // A real file with methods is closed by SQLite even when its open failed.
    if (real->pMethods != nullptr) {
        CopyMethodsOf(*real->pMethods, guarded->methods);
        guarded->base.pMethods = &guarded->methods;
    }
    return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Default(vfs)->xDelete(Default(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Default(vfs)->xAccess(Default(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Default(vfs)->xFullPathname(Default(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return Default(vfs)->xDlOpen(Default(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    Default(vfs)->xDlError(Default(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Default(vfs)->xDlSym(Default(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { Default(vfs)->xDlClose(Default(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return Default(vfs)->xRandomness(Default(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
    return Default(vfs)->xSleep(Default(vfs), microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
    return Default(vfs)->xCurrentTime(Default(vfs), out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return Default(vfs)->xGetLastError(Default(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Default(vfs)->xCurrentTimeInt64(Default(vfs), out);
}
int SetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
    return Default(vfs)->xSetSystemCall(Default(vfs), name, call);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* vfs, const char* name) {
    return Default(vfs)->xGetSystemCall(Default(vfs), name);
}
const char* NextSystemCall(sqlite3_vfs* vfs, const char* name) {
    return Default(vfs)->xNextSystemCall(Default(vfs), name);
}

const char* Register() {
    static sqlite3_vfs vfs;
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    // Without a default VFS the name stays unknown and every open fails.
    if (real == nullptr) return kVfsName;
    vfs.iVersion = real->iVersion < 3 ? real->iVersion : 3;
    vfs.szOsFile = kRealOffset + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = kVfsName;
    vfs.pAppData = real;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = real->xDlOpen != nullptr ? DlOpen : nullptr;
    vfs.xDlError = real->xDlError != nullptr ? DlError : nullptr;
    vfs.xDlSym = real->xDlSym != nullptr ? DlSym : nullptr;
    vfs.xDlClose = real->xDlClose != nullptr ? DlClose : nullptr;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    if (vfs.iVersion >= 3) {
        vfs.xSetSystemCall = SetSystemCall;
        vfs.xGetSystemCall = GetSystemCall;
        vfs.xNextSystemCall = NextSystemCall;
    }
    sqlite3_vfs_register(&vfs, 0);
    return kVfsName;
}

}  // namespace

const char* SharedDirectoryVfsName() {
    static const char* const name = Register();
    return name;
}

}  // namespace db
