#include "PrinterLib/PrinterLockNames.h"

#include <errno.h>
#include <fcntl.h>

namespace PrinterLockNames {
const std::string kLockFilePrefix = "/var/tmp/zelko/kelmhub/tmp/KelmAPILockFile_";
const std::string kPrinterSemaphorePrefix = "Global_KelmAPILock_";
const std::string kModelSemaphorePrefix = "_KelmAPI_";
}  // namespace PrinterLockNames

sem_t* OpenExistingSemaphore(const std::string& name) {
    const std::string path = name.compare(0, 1, "/") == 0 ? name : "/" + name;
    sem_t* semaphore;
    do {
        semaphore = ::sem_open(path.c_str(), 0);
    } while (semaphore == SEM_FAILED && errno == EINTR);
    return semaphore;
}
