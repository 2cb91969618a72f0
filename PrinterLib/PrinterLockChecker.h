#pragma once

#include <memory>
#include <string>

#include "support/PIOErr.h"

// Tests, without ever waiting, the claim that the management program puts
// on one printer: a write lock on the printer's lock file and, while it
// holds that, the printer's named semaphore. The probe form only notes that
// the semaphore exists; the try-lock form tries to take it and gives it back
// when the checker is destroyed. All interprocess work happens in the
// constructors and the destructor, so the answers describe the moment of
// construction. Used only by the thread that made it. Not copyable.
class PrinterLockChecker {
public:
    struct ProbeOnly {};

    // Answers true to both questions.
    PrinterLockChecker();
    // The try-lock form into out. A key that is not one safe name component
    // is no key: the checker then finds nothing. OK, or BadMemory when its
    // parts cannot be allocated (out is then left as it was).
    static PIOErr Make(const std::string& key, PrinterLockChecker& out);
    // The probe form; otherwise as the try-lock form.
    static PIOErr Make(const std::string& key, ProbeOnly, PrinterLockChecker& out);
    PrinterLockChecker(PrinterLockChecker&& other) noexcept;
    PrinterLockChecker& operator=(PrinterLockChecker&& other) noexcept;
    PrinterLockChecker(const PrinterLockChecker&) = delete;
    PrinterLockChecker& operator=(const PrinterLockChecker&) = delete;
    // Gives a held printer semaphore back.
    virtual ~PrinterLockChecker();

    // This checker holds the printer semaphore (or is default-constructed).
    bool IsLocked() const;
    // The management program held the lock file and its semaphore exists.
    bool IsInUse() const { return inUse_; }

    // The result of the try-lock made at construction: 0 when the
    // semaphore was taken; -4 no lock file; -5 the file is held by nobody;
    // -6 the file cannot be opened or locked, is not a regular file, or the
    // semaphore does not exist or cannot be opened (OpenExistingSemaphore);
    // -100000 the semaphore is at zero or fails; -10 no key (or the probe
    // form); -2 out of memory; -8 another failure.
    PIOErr TryLockResult() const { return tryLockResult_; }

private:
    struct Pimpl;

    // Finds nothing until MakePimpl has run.
    explicit PrinterLockChecker(const std::string& key);

    // OK, or BadMemory (then without Pimpl).
    PIOErr MakePimpl();
    PIOErr TryLock();
    void Probe();
    PIOErr Unlock();

    std::string name_;
    std::unique_ptr<Pimpl> pimpl_;
    bool inUse_ = false;
    PIOErr tryLockResult_ = PIOErr::Sequence;
};
