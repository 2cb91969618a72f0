#include "PrinterLib/PrinterLockNames.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "db/VerrinDBAccessor.h"
#include "support/FileDescriptor.h"

namespace PrinterLockNames {
const std::string kLockRoot = "/var/tmp";
const std::string kLockFilePrefix = kLockRoot + "/zelko/kelmhub/tmp/KelmAPILockFile_";
const std::string kPrinterSemaphorePrefix = "Global_KelmAPILock_";
const std::string kModelSemaphorePrefix = "_KelmAPI_";
}  // namespace PrinterLockNames

namespace {

// Where the C library keeps the semaphore "/X": any user may make files
// in this directory.
const std::string kSemaphoreFilePrefix = "/dev/shm/sem.";

// Besides root, only the management program makes the semaphores, and it
// runs as the owner of the shared database.
bool IsTrustedCreator(uid_t owner) {
    if (owner == 0) return true;
    const std::string database = GetDBPath();
    struct stat status;
    return !database.empty() && ::stat(database.c_str(), &status) == 0 && status.st_uid == owner;
}

// The C library maps whatever regular file it finds at the name, and a
// file shorter than a semaphore gives SIGBUS at the first use. So the file
// must be a regular one (reached through no link, opened without waiting
// on a FIFO), hold a whole semaphore and belong to its trusted creator.
// False with errno set otherwise.
bool IsTrustedSemaphoreFile(const std::string& path) {
    const std::string name = path.substr(1);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    const zelko::FileDescriptor file =
        zelko::FileDescriptor::OpenRegular(kSemaphoreFilePrefix + name, O_RDONLY);
    if (!file.IsOpen()) return false;
    struct stat status;
    if (::fstat(file.Get(), &status) != 0) return false;
    if (status.st_size < static_cast<off_t>(sizeof(sem_t))) {
        errno = EINVAL;
        return false;
    }
    if (!IsTrustedCreator(status.st_uid)) {
        errno = EACCES;
        return false;
    }
    return true;
}

}  // namespace

sem_t* OpenExistingSemaphore(const std::string& name) {
    const std::string path = name.compare(0, 1, "/") == 0 ? name : "/" + name;
    if (!IsTrustedSemaphoreFile(path)) return SEM_FAILED;
    sem_t* semaphore;
    do {
        semaphore = ::sem_open(path.c_str(), 0);
    } while (semaphore == SEM_FAILED && errno == EINTR);
    return semaphore;
}
