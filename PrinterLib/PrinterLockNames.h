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

// One named semaphore of the management program, mapped (shared, read and
// write) from the very descriptor its file was checked on, so that no
// second open by name can meet another file. Unmapped, never posted, when
// it goes. Movable, not copyable.
class ExistingSemaphore {
public:
    // Not open.
    ExistingSemaphore() = default;
    // Takes over `mapping`, a mapping of sizeof(sem_t) bytes, or none.
    explicit ExistingSemaphore(sem_t* mapping) : semaphore_(mapping) {}
    ExistingSemaphore(ExistingSemaphore&& other) noexcept : semaphore_(other.Release()) {}
    ExistingSemaphore& operator=(ExistingSemaphore&& other) noexcept;
    ExistingSemaphore(const ExistingSemaphore&) = delete;
    ExistingSemaphore& operator=(const ExistingSemaphore&) = delete;
    ~ExistingSemaphore() { Close(); }

    bool IsOpen() const { return semaphore_ != nullptr; }
    // For sem_trywait and sem_post. REQUIRES: IsOpen().
    sem_t* Get() const { return semaphore_; }
    // Unmaps it; afterwards not open.
    void Close();

private:
    sem_t* Release();

    sem_t* semaphore_ = nullptr;
};

// Opens the named semaphore ("/" put in front when missing) without ever
// creating it. Not open (errno set) when it does not exist or cannot be
// opened, and when its file is no regular file (a link, a FIFO), has
// another name too (a hard link), is shorter than a semaphore, or belongs
// to neither root nor the owner of the shared database (GetDBPath).
ExistingSemaphore OpenExistingSemaphore(const std::string& name);
