#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <utility>

namespace PrinterLib {

class PrinterLibFacade;

// What every facade lookup returns: while it owns its lock, the facade's
// access mutex is held, so one thread at a time works with one facade. An
// empty handle means no such printer (or, from TryFind, a busy one).
// Movable, not copyable.
class LockedFacade {
public:
    LockedFacade() = default;
    // REQUIRES: lock owns facade's access mutex.
    LockedFacade(boost::shared_ptr<PrinterLibFacade> facade, boost::unique_lock<boost::mutex> lock)
        : facade_(std::move(facade)), lock_(std::move(lock)) {}
    LockedFacade(LockedFacade&&) = default;
    LockedFacade& operator=(LockedFacade&&) = default;
    LockedFacade(const LockedFacade&) = delete;
    LockedFacade& operator=(const LockedFacade&) = delete;

    explicit operator bool() const { return static_cast<bool>(facade_); }
    PrinterLibFacade* operator->() const { return facade_.get(); }
    PrinterLibFacade& operator*() const { return *facade_; }
    const boost::shared_ptr<PrinterLibFacade>& Get() const { return facade_; }

private:
    // Declared before the lock, so the lock is released first and a facade
    // is never destroyed with its mutex still held.
    boost::shared_ptr<PrinterLibFacade> facade_;
    boost::unique_lock<boost::mutex> lock_;
};

}  // namespace PrinterLib
