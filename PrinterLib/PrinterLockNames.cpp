#include "PrinterLib/PrinterLockNames.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "db/VerrinDBAccessor.h"
#include "support/Directory.h"
#include "support/FileDescriptor.h"

namespace PrinterLockNames {
const std::string kLockRoot = "/var/tmp";
const std::string kLockFilePrefix = kLockRoot + "/zelko/kelmhub/tmp/KelmAPILockFile_";
const std::string kPrinterSemaphorePrefix = "Global_KelmAPILock_";
const std::string kModelSemaphorePrefix = "_KelmAPI_";
}  // namespace PrinterLockNames

namespace {

// Where the C library keeps the semaphore "/X", as "sem.X": any user may
// make files in this directory.
const std::string kSemaphoreDirectory = "/dev/shm";
const std::string kSemaphoreFilePrefix = "sem.";

// Besides root, only the management program makes the semaphores, and it
// runs as the owner of the shared database.
bool IsTrustedCreator(uid_t owner) {
    if (owner == 0) return true;
    const std::string database = GetDBPath();
    struct stat status;
    return !database.empty() && ::stat(database.c_str(), &status) == 0 && status.st_uid == owner;
}

// A mapping of a file shorter than a semaphore gives SIGBUS at the first
// use. So the file must be a regular one with no other name, through which
// another user might shrink it (reached through no link, opened without
// waiting on a FIFO: Directory::OpenFile), hold a whole semaphore and belong
// to its trusted creator. One that its creator lets others write, they can
// still shrink.
// Opened for reading and writing, as the shared mapping needs; not open
// with errno set otherwise.
zelko::FileDescriptor OpenTrustedSemaphoreFile(const std::string& path) {
    const std::string name = path.substr(1);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return zelko::FileDescriptor();
    }
    const zelko::Directory directory = zelko::Directory::OpenTrusted(kSemaphoreDirectory);
    const std::string fileName = kSemaphoreFilePrefix + name;
    zelko::FileDescriptor file = directory.OpenFile(fileName, O_RDWR);
    if (!file.IsOpen()) return file;
    struct stat status;
    int error = 0;
    if (::fstat(file.Get(), &status) != 0) {
        error = errno;
    } else if (status.st_size < static_cast<off_t>(sizeof(sem_t))) {
        error = EINVAL;
    } else if (!IsTrustedCreator(status.st_uid)) {
        error = EACCES;
    }
    if (error != 0) {
        file.Close();
        errno = error;
    }
    return file;
}

}  // namespace

ExistingSemaphore& ExistingSemaphore::operator=(ExistingSemaphore&& other) noexcept {
    if (this != &other) {
        Close();
        semaphore_ = other.Release();
    }
    return *this;
}

void ExistingSemaphore::Close() {
    if (semaphore_ != nullptr) ::munmap(semaphore_, sizeof(sem_t));
    semaphore_ = nullptr;
}

sem_t* ExistingSemaphore::Release() {
    sem_t* const semaphore = semaphore_;
    semaphore_ = nullptr;
    return semaphore;
}

ExistingSemaphore OpenExistingSemaphore(const std::string& name) {
    const std::string path = name.compare(0, 1, "/") == 0 ? name : "/" + name;
    const zelko::FileDescriptor file = OpenTrustedSemaphoreFile(path);
    if (!file.IsOpen()) return ExistingSemaphore();
    // The mapping outlives the descriptor.
    void* const mapping =
        ::mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED, file.Get(), 0);
    if (mapping == MAP_FAILED) return ExistingSemaphore();
    return ExistingSemaphore(static_cast<sem_t*>(mapping));
}
