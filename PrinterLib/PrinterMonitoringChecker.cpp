#include "PrinterLib/PrinterMonitoringChecker.h"

#include <new>
#include <utility>

#include "support/PIOErr.h"

// Members are destroyed in reverse order: the model checker first, then
// the lock checker, which gives the printer semaphore back.
struct PrinterMonitoringChecker::Record {
    Record(const std::string& key, const std::string& model) : lock(key), model(model) {}
    Record(const std::string& key, const std::string& model, ProbeOnly)
        : lock(key, PrinterLockChecker::ProbeOnly()), model(model) {}

    PrinterLockChecker lock;
    PrinterModelLockChecker model;
};

PrinterMonitoringChecker::PrinterMonitoringChecker() = default;

PrinterMonitoringChecker::PrinterMonitoringChecker(const std::string& key, const std::string& model)
    : record_(new (std::nothrow) Record(key, model)) {
    if (!record_) throw PIOErr::BadMemory;
}

PrinterMonitoringChecker::PrinterMonitoringChecker(const std::string& key, const std::string& model,
                                                   ProbeOnly tag)
    : record_(new (std::nothrow) Record(key, model, tag)) {
    if (!record_) throw PIOErr::BadMemory;
}

PrinterMonitoringChecker::PrinterMonitoringChecker(PrinterMonitoringChecker&& other) noexcept =
    default;
PrinterMonitoringChecker& PrinterMonitoringChecker::operator=(
    PrinterMonitoringChecker&& other) noexcept = default;
PrinterMonitoringChecker::~PrinterMonitoringChecker() = default;

bool PrinterMonitoringChecker::HasAccess() const {
    return !record_ || record_->model.IsLocked() || record_->lock.IsLocked();
}

bool PrinterMonitoringChecker::IsMonitoringAllowed() const {
    return !record_ || record_->model.IsLocked() || record_->lock.IsInUse();
}
