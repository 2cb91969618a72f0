#pragma once

#include <memory>
#include <string>

#include "support/PIOErr.h"

// Tests once, at construction, whether the management program's semaphore
// for a printer model exists ("_KelmAPI_" and the model without the
// maker's "ZELKO " prefix and the " Comm Driver" suffix, at most 242
// characters of it). Never waits. Not copyable.
class PrinterModelLockChecker {
public:
    // No model: not locked.
    PrinterModelLockChecker();
    // The checker of model into out. OK, or BadMemory when the name cannot
    // be allocated (out is then left as it was).
    static PIOErr Make(const std::string& model, PrinterModelLockChecker& out);
    PrinterModelLockChecker(PrinterModelLockChecker&& other) noexcept;
    PrinterModelLockChecker& operator=(PrinterModelLockChecker&& other) noexcept;
    PrinterModelLockChecker(const PrinterModelLockChecker&) = delete;
    PrinterModelLockChecker& operator=(const PrinterModelLockChecker&) = delete;
    virtual ~PrinterModelLockChecker();

    // The model semaphore existed at construction.
    bool IsLocked() const { return locked_; }

private:
    // Holds the trimmed model; probes nothing yet.
    explicit PrinterModelLockChecker(const std::string& model);

    void Probe();

    std::string model_;
    std::unique_ptr<std::string> modelSemaphoreName_;  // none for an empty model
    bool locked_ = false;
};
