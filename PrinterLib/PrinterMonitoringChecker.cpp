/*
 * Joins the printer's own lock and its model's lock into one record and answers both access
 * questions from it. The private Make does the work for both public ones, with probe choosing
 * between taking the printer semaphore and only looking. An empty checker has no record, and both
 * questions then answer true.
 */
#include "PrinterLib/PrinterMonitoringChecker.h"

#include <new>
#include <utility>

// Members are destroyed in reverse order: the model checker first, then
// the lock checker, which gives the printer semaphore back.
struct PrinterMonitoringChecker::Record {
    Record(PrinterLockChecker&& lock, PrinterModelLockChecker&& model)
        : lock(std::move(lock)), model(std::move(model)) {}

    PrinterLockChecker lock;
    PrinterModelLockChecker model;
};

PrinterMonitoringChecker::PrinterMonitoringChecker() = default;

PIOErr PrinterMonitoringChecker::Make(const std::string& key, const std::string& model,
                                      PrinterMonitoringChecker& out) {
    return Make(key, model, false, out);
}

PIOErr PrinterMonitoringChecker::Make(const std::string& key, const std::string& model, ProbeOnly,
                                      PrinterMonitoringChecker& out) {
    return Make(key, model, true, out);
}

PIOErr PrinterMonitoringChecker::Make(const std::string& key, const std::string& model, bool probe,
                                      PrinterMonitoringChecker& out) {
    PrinterLockChecker lock;
    PIOErr made = probe ? PrinterLockChecker::Make(key, PrinterLockChecker::ProbeOnly(), lock)
                        : PrinterLockChecker::Make(key, lock);
    if (made != PIOErr::OK) return made;
    // From here on a failure returns through the destructor of the local lock, which gives a
    // semaphore taken above back.
    PrinterModelLockChecker modelLock;
    made = PrinterModelLockChecker::Make(model, modelLock);
    if (made != PIOErr::OK) return made;
    std::unique_ptr<Record> record(new (std::nothrow)
                                       Record(std::move(lock), std::move(modelLock)));
    if (!record) return PIOErr::BadMemory;
    // A record that out already held is destroyed only here, after the new locks were tried, so
    // its semaphore was still held during that try.
    out.record_ = std::move(record);
    return PIOErr::OK;
}

PrinterMonitoringChecker::PrinterMonitoringChecker(PrinterMonitoringChecker&& other) noexcept =
    default;
PrinterMonitoringChecker& PrinterMonitoringChecker::operator=(
    PrinterMonitoringChecker&& other) noexcept = default;
PrinterMonitoringChecker::~PrinterMonitoringChecker() = default;

bool PrinterMonitoringChecker::HasAccess() const {
    // The test for no record must stay first, as it guards the dereferences after it.
    return !record_ || record_->model.IsLocked() || record_->lock.IsLocked();
}

bool PrinterMonitoringChecker::IsMonitoringAllowed() const {
    return !record_ || record_->model.IsLocked() || record_->lock.IsInUse();
}
