/*
 * Answers once whether a semaphore named after a printer model exists. Make trims the model,
 * builds the semaphore's name, probes for it and only then moves the finished checker into the
 * caller's object. After that locked_ is a stored answer, which does not follow a semaphore that
 * appears or vanishes later.
 */
#include "PrinterLib/PrinterModelLockChecker.h"

#include <new>
#include <utility>

#include "PrinterLib/PrinterLockNames.h"
#include "support/MakerName.h"
#include "support/PIOErr.h"

namespace {

const std::string kDriverSuffix = " Comm Driver";
// "_KelmAPI_" and the model make at most 251 characters.
constexpr std::size_t kMaxModelLength = 242;

// The length cut comes last, so that the suffix of a long name is still at its end when it is
// compared. "ZELKO VT-K3300 Series Comm Driver" becomes "VT-K3300 Series".
std::string TrimModel(std::string model) {
    const std::string& prefix = MakerPrefix();
    if (model.compare(0, prefix.size(), prefix) == 0) {
        model.erase(0, prefix.size());
    }
    // Strictly longer: a model that is nothing but the suffix is kept rather than emptied.
    if (model.size() > kDriverSuffix.size() &&
        model.compare(model.size() - kDriverSuffix.size(), kDriverSuffix.size(), kDriverSuffix) ==
            0) {
        model.erase(model.size() - kDriverSuffix.size());
    }
    if (model.size() > kMaxModelLength) model.resize(kMaxModelLength);
    return model;
}

}  // namespace

PrinterModelLockChecker::PrinterModelLockChecker() = default;

PrinterModelLockChecker::PrinterModelLockChecker(const std::string& model)
    : model_(TrimModel(model)) {}

PIOErr PrinterModelLockChecker::Make(const std::string& model, PrinterModelLockChecker& out) {
    try {
        PrinterModelLockChecker checker(model);
        // Probe dereferences the name, so an empty model skips both steps and stays not locked.
        if (!checker.model_.empty()) {
            checker.modelSemaphoreName_.reset(new (std::nothrow) std::string);
            if (!checker.modelSemaphoreName_) return PIOErr::BadMemory;
            *checker.modelSemaphoreName_ = PrinterLockNames::kModelSemaphorePrefix + checker.model_;
            checker.Probe();
        }
        out = std::move(checker);
        return PIOErr::OK;
    } catch (const std::bad_alloc&) {
        return PIOErr::BadMemory;
    }
}

PrinterModelLockChecker::PrinterModelLockChecker(PrinterModelLockChecker&& other) noexcept
    : model_(std::move(other.model_)),
      modelSemaphoreName_(std::move(other.modelSemaphoreName_)),
      locked_(other.locked_) {}

PrinterModelLockChecker& PrinterModelLockChecker::operator=(
    PrinterModelLockChecker&& other) noexcept {
    model_ = std::move(other.model_);
    modelSemaphoreName_ = std::move(other.modelSemaphoreName_);
    locked_ = other.locked_;
    return *this;
}

PrinterModelLockChecker::~PrinterModelLockChecker() = default;

void PrinterModelLockChecker::Probe() {
    try {
        locked_ = OpenExistingSemaphore(*modelSemaphoreName_).IsOpen();
    } catch (...) {
        // A look that throws counts as not locked, and Make still returns OK.
        locked_ = false;
    }
}
