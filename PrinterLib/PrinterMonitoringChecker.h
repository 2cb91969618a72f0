#pragma once

#include <memory>
#include <string>

#include "PrinterLib/PrinterLockChecker.h"
#include "PrinterLib/PrinterModelLockChecker.h"
#include "support/PIOErr.h"

// The two questions the agent asks of the printer lock shared with the
// management program, for one printer. An empty checker grants everything.
// Movable (the source becomes empty), not copyable.
class PrinterMonitoringChecker {
public:
    struct ProbeOnly {};

    PrinterMonitoringChecker();
    // The checker of one printer into out: tries to take the printer
    // semaphore, held until out is destroyed. OK, or BadMemory when its
    // parts cannot be allocated (out is then left as it was and nothing is
    // held).
    static PIOErr Make(const std::string& key, const std::string& model,
                       PrinterMonitoringChecker& out);
    // The same, only looking; takes nothing.
    static PIOErr Make(const std::string& key, const std::string& model, ProbeOnly,
                       PrinterMonitoringChecker& out);
    PrinterMonitoringChecker(PrinterMonitoringChecker&& other) noexcept;
    PrinterMonitoringChecker& operator=(PrinterMonitoringChecker&& other) noexcept;
    PrinterMonitoringChecker(const PrinterMonitoringChecker&) = delete;
    PrinterMonitoringChecker& operator=(const PrinterMonitoringChecker&) = delete;
    // Destroys the model checker, then the lock checker (which gives the
    // printer semaphore back).
    virtual ~PrinterMonitoringChecker();

    // May this update use the printer: empty, the model semaphore exists, or
    // this checker holds the printer semaphore.
    bool HasAccess() const;
    // May the printer be monitored: empty, the model semaphore exists, or
    // the management program holds the printer's lock file and semaphore.
    bool IsMonitoringAllowed() const;

private:
    struct Record;

    // Makes the record into out.record_; out is left as it was on failure.
    static PIOErr Make(const std::string& key, const std::string& model, bool probe,
                       PrinterMonitoringChecker& out);

    std::unique_ptr<Record> record_;
};
