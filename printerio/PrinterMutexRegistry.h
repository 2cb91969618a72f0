#pragma once

#include <boost/functional/hash.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/unordered_map.hpp>
#include <string>

#include "support/SharedObjectRegistry.h"
#include "support/String.h"

namespace printerIO {

// The I/O mutex of every printer, keyed by the printer's name (its wide
// text, compared character by character). An entry is made the first time a
// printer is locked and is never removed, so a plain pointer to a printer's
// mutex stays valid for the life of the process.
//
// Lock order: the registry's own mutex is held only while an entry is looked
// up or inserted, never while a printer's mutex is being locked.
class PrinterMutexRegistry {
public:
    PrinterMutexRegistry(const PrinterMutexRegistry&) = delete;
    PrinterMutexRegistry& operator=(const PrinterMutexRegistry&) = delete;

    // The process-wide registry, made by static initialisation before main.
    static PrinterMutexRegistry& Instance();

    // The printer's mutex, made when absent. Empty when it cannot be made
    // (the failure is logged under "Get").
    boost::shared_ptr<boost::mutex> Get(const zelko::String& printerName);

private:
    PrinterMutexRegistry();

    using Map = boost::unordered_map<std::wstring, boost::shared_ptr<boost::mutex>>;
    SharedObjectRegistry<std::wstring, boost::mutex, Map> mutexes_;
};

}  // namespace printerIO
