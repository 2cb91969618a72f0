/*
 * Tells whether another process claims a printer and, in the try-lock form, keeps the printer's
 * semaphore for the life of the checker. Make builds a local checker, lets MakePimpl derive both
 * names from the key, runs TryLock or Probe, then moves the result into out. Both go on to the
 * semaphore only when the lock file is found held. An open semaphore in Pimpl is the record of
 * ownership, which moves with the checker until Unlock posts it.
 */
#include "PrinterLib/PrinterLockChecker.h"

#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>

#include <new>
#include <utility>

#include "PrinterLib/PrinterLockNames.h"
#include "support/Directory.h"
#include "support/FileDescriptor.h"
#include "support/PrinterKey.h"
#include "support/String.h"

struct PrinterLockChecker::Pimpl {
    // Unmaps a held semaphore without posting it.
    virtual ~Pimpl() = default;

    ExistingSemaphore semaphore;  // open exactly while this checker holds it
    std::string semaphoreName;
    std::string lockFilePath;
};

namespace {

// What the lock file says about the management program's claim.
enum class FileClaim { kHeld, kFree, kMissing, kUnusable, kNoStatus };

// Asks for a read lock, which conflicts with a write lock but not with other read locks, so a
// merely read-locked file counts as kFree. These locks belong to the process: a write lock of this
// same process does not show as kHeld either.
FileClaim LookAtLockFile(const std::string& path) {
    // Read-only and non-blocking, and reached with no link followed at any
    // directory below the shared root: a planted link, FIFO or device must
    // not redirect or stall the look. A read lock needs no more.
    const std::size_t cut = path.rfind('/');
    // For key "A1" the path splits into directory "/var/tmp/zelko/kelmhub/tmp" and file
    // "KelmAPILockFile_A1".
    const zelko::Directory dir =
        zelko::Directory::OpenPath(path.substr(0, cut), PrinterLockNames::kLockRoot);
    if (!dir.IsOpen()) return dir.Error() == ENOENT ? FileClaim::kMissing : FileClaim::kUnusable;
    zelko::FileDescriptor file = dir.OpenFile(path.substr(cut + 1), O_RDONLY | O_NONBLOCK);
    if (!file.IsOpen()) return errno == ENOENT ? FileClaim::kMissing : FileClaim::kUnusable;
    struct stat status;
    if (::fstat(file.Get(), &status) != 0) return FileClaim::kNoStatus;
    if (!S_ISREG(status.st_mode)) return FileClaim::kUnusable;

    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file
    int rc;
    do {
        rc = ::fcntl(file.Get(), F_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        lock.l_type = F_UNLCK;
        ::fcntl(file.Get(), F_SETLK, &lock);  // also released by the close
        return FileClaim::kFree;
    }
    // POSIX lets a conflicting lock be reported with either code.
    return errno == EAGAIN || errno == EACCES ? FileClaim::kHeld : FileClaim::kUnusable;
}

}  // namespace

PrinterLockChecker::PrinterLockChecker() : inUse_(true) {}

PrinterLockChecker::PrinterLockChecker(const std::string& key) : name_(key) {}

PIOErr PrinterLockChecker::Make(const std::string& key, PrinterLockChecker& out) {
    try {
        PrinterLockChecker checker(key);
        const PIOErr made = checker.MakePimpl();
        if (made != PIOErr::OK) return made;
        // A refused lock is kept as the checker's result while Make still answers OK. The try runs
        // before out is replaced, so a semaphore that out already holds for the same key counts
        // against it.
        checker.tryLockResult_ = checker.TryLock();
        out = std::move(checker);
        return PIOErr::OK;
    } catch (const std::bad_alloc&) {
        return PIOErr::BadMemory;
    }
}

PIOErr PrinterLockChecker::Make(const std::string& key, ProbeOnly, PrinterLockChecker& out) {
    try {
        PrinterLockChecker checker(key);
        const PIOErr made = checker.MakePimpl();
        if (made != PIOErr::OK) return made;
        checker.Probe();
        out = std::move(checker);
        return PIOErr::OK;
    } catch (const std::bad_alloc&) {
        return PIOErr::BadMemory;
    }
}

// The source loses its Pimpl and so posts nothing when destroyed; IsLocked() on it then answers
// true, as on a default-constructed checker.
PrinterLockChecker::PrinterLockChecker(PrinterLockChecker&& other) noexcept
    : name_(std::move(other.name_)),
      pimpl_(std::move(other.pimpl_)),
      inUse_(other.inUse_),
      tryLockResult_(other.tryLockResult_) {}

PrinterLockChecker& PrinterLockChecker::operator=(PrinterLockChecker&& other) noexcept {
    if (this != &other) {
        // Must come before pimpl_ is replaced: Pimpl's destructor unmaps without posting, which
        // would leave the count one too low.
        if (pimpl_) Unlock();
        name_ = std::move(other.name_);
        pimpl_ = std::move(other.pimpl_);
        inUse_ = other.inUse_;
        tryLockResult_ = other.tryLockResult_;
    }
    return *this;
}

PrinterLockChecker::~PrinterLockChecker() {
    if (pimpl_) Unlock();
}

bool PrinterLockChecker::IsLocked() const { return !pimpl_ || pimpl_->semaphore.IsOpen(); }

PIOErr PrinterLockChecker::MakePimpl() {
    pimpl_.reset(new (std::nothrow) Pimpl);
    if (!pimpl_) return PIOErr::BadMemory;
    try {
        // The key names a file and a semaphore: anything but one safe
        // component leaves both names empty, and the checker finds nothing.
        if (IsSafePrinterKey(zelko::String(name_), "PrinterLockChecker")) {
            pimpl_->semaphoreName = PrinterLockNames::kPrinterSemaphorePrefix + name_;
            pimpl_->lockFilePath = PrinterLockNames::kLockFilePrefix + name_;
        }
    } catch (const std::bad_alloc&) {
        pimpl_.reset();
        return PIOErr::BadMemory;
    }
    return PIOErr::OK;
}

PIOErr PrinterLockChecker::TryLock() {
    if (!pimpl_ || pimpl_->semaphoreName.empty() || pimpl_->semaphore.IsOpen() ||
        pimpl_->lockFilePath.empty()) {
        return PIOErr::Sequence;
    }
    try {
        switch (LookAtLockFile(pimpl_->lockFilePath)) {
            case FileClaim::kMissing:
                return PIOErr::NoFile;
            case FileClaim::kFree:
                return PIOErr::FileAlreadyExists;
            case FileClaim::kUnusable:
                return PIOErr::NotOpen;
            case FileClaim::kNoStatus:
                return PIOErr::PermissionDenied;
            case FileClaim::kHeld:
                break;
        }
        ExistingSemaphore semaphore = OpenExistingSemaphore(pimpl_->semaphoreName);
        if (!semaphore.IsOpen()) return PIOErr::NotOpen;
        // Set before the try, so a checker refused with Fatal still reports the printer as in use.
        inUse_ = true;
        int rc;
        do {
            rc = ::sem_trywait(semaphore.Get());
        } while (rc != 0 && errno == EINTR);
        // At zero the management program holds the printer; any other
        // failure is no better.
        if (rc != 0) return PIOErr::Fatal;
        // Stored only once the count is taken. On the failure return above, the local semaphore is
        // just unmapped, so Unlock never posts a count this checker did not take.
        pimpl_->semaphore = std::move(semaphore);
        return PIOErr::OK;
    } catch (const std::bad_alloc&) {
        return PIOErr::BadMemory;
    } catch (const std::exception&) {
        return PIOErr::PermissionDenied;
    } catch (...) {
        return PIOErr::Fatal;
    }
}

void PrinterLockChecker::Probe() {
    if (!pimpl_ || pimpl_->semaphoreName.empty() || pimpl_->semaphore.IsOpen() ||
        pimpl_->lockFilePath.empty()) {
        return;
    }
    try {
        if (LookAtLockFile(pimpl_->lockFilePath) != FileClaim::kHeld) return;
        // The temporary is unmapped again within this condition, and the count stays untouched.
        if (!OpenExistingSemaphore(pimpl_->semaphoreName).IsOpen()) return;
        inUse_ = true;
    } catch (...) {
        inUse_ = false;
    }
}

PIOErr PrinterLockChecker::Unlock() {
    if (!pimpl_) return PIOErr::Sequence;
    if (!pimpl_->semaphore.IsOpen()) return PIOErr::OK;
    // Posting needs the mapping, so it precedes Close. If the try took the count from 1 to 0, this
    // brings it back to 1. Closing even after a failed post makes a second call return OK without
    // posting.
    const bool posted = ::sem_post(pimpl_->semaphore.Get()) == 0;
    pimpl_->semaphore.Close();
    return posted ? PIOErr::OK : PIOErr::Fatal;
}
