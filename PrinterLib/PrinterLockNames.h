#pragma once

#include <semaphore.h>

#include <string>

// The names under which the management program publishes its claim on a
// printer; each is joined with the printer key or the trimmed model name.
namespace PrinterLockNames {
// The system's shared temporary directory the lock files lie below; what is
// below it any user may have made, so it is walked without following links.
extern const std::string kLockRoot;
extern const std::string kLockFilePrefix;          // + printer key
extern const std::string kPrinterSemaphorePrefix;  // + printer key
extern const std::string kModelSemaphorePrefix;    // + trimmed model name
}  // namespace PrinterLockNames

// Opens the named semaphore ("/" put in front when missing) without ever
// creating it, retrying while interrupted. SEM_FAILED (errno set) when it
// does not exist or cannot be opened, and when its file is no regular file
// (a link, a FIFO), is shorter than a semaphore, or belongs to neither root
// nor the owner of the shared database (GetDBPath).
sem_t* OpenExistingSemaphore(const std::string& name);
