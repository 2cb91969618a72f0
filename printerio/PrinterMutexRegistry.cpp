#include "printerio/PrinterMutexRegistry.h"

namespace printerIO {

namespace {
// Made before main so that no two threads race to make it.
[[maybe_unused]] PrinterMutexRegistry& registry = PrinterMutexRegistry::Instance();
}  // namespace

PrinterMutexRegistry::PrinterMutexRegistry() : mutexes_(1.0f) {}

PrinterMutexRegistry& PrinterMutexRegistry::Instance() {
    // Never destroyed: facades in static objects may still unlock at exit.
    static PrinterMutexRegistry* instance = new PrinterMutexRegistry();
    return *instance;
}

boost::shared_ptr<boost::mutex> PrinterMutexRegistry::Get(const zelko::String& printerName) {
    return mutexes_.Get(printerName.Text());
}

}  // namespace printerIO
