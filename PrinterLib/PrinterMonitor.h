#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <functional>
#include <memory>
#include <string>

namespace PrinterLib {

// Runs the periodic work of one printer on two threads of its own: the cycle
// thread calls the monitor callback, waits until the work it started is
// reported done (NotifyDone) and sleeps for the period; the check thread asks
// the check callback at once and then about every 5 s whether to pause or
// resume the cycle thread. The monitor knows nothing of printers.
//
// Monitors live in a process-wide registry keyed by printer name
// (GetOrCreate); QuitAll stops and removes them all. No thread is ever
// cancelled: Stop wakes every wait, also a WaitDone whose work never comes.
// Not copyable.
class PrinterMonitor : public boost::enable_shared_from_this<PrinterMonitor> {
public:
    // One call is one cycle. `period` (seconds, 10 at the start of a run)
    // lives in the monitor's heap state: the callback, or the work it
    // started, may write it until that work calls NotifyDone, and may keep
    // the reference while it holds the monitor (shared or weak pointer).
    // Returning false ends the cycle thread after this cycle.
    using MonitorCallback = std::function<bool(PrinterMonitor& monitor, int& period)>;
    // `first` is true only for the call Start makes. True asks for
    // monitoring (resume), false for a pause.
    using CheckCallback = std::function<bool(bool first)>;

    // The name is not kept. The monitor starts stopped.
    explicit PrinterMonitor(const std::string& printerName);
    PrinterMonitor(const PrinterMonitor&) = delete;
    PrinterMonitor& operator=(const PrinterMonitor&) = delete;

    // Starts a run: joins the threads of an earlier run, calls check(true)
    // (under the state lock held exclusively, so it must not call this
    // monitor) and starts the check and cycle threads, running when it
    // answered true and paused otherwise. Does nothing when either callback
    // is empty or the monitor is not stopped. An exception from check(true)
    // passes to the caller and leaves the monitor stopped. Throws
    // boost::thread_resource_error when called on one of the monitor's own
    // threads with an old thread to join.
    virtual void Start(const MonitorCallback& monitor, const CheckCallback& check);
    // Running becomes paused; seen by the cycle thread at its next look.
    virtual void Pause();
    // Paused becomes running and the cycle thread's wait ends at once.
    virtual void Resume();
    // The state becomes stopped; wakes every wait of both threads, WaitDone
    // included. Does not wait for the threads.
    virtual void Stop();
    // Running or paused.
    virtual bool IsActive();
    // Reports the current cycle's work done; nothing when no cycle is busy.
    virtual void NotifyDone();
    virtual bool IsRunning();
    // Stops the monitor and joins both threads, asking again every 5 s
    // while one is still inside a callback.
    // REQUIRES: not run on one of the monitor's own threads.
    virtual ~PrinterMonitor();

    // The monitor of that name, made (stopped) when there is none. Empty
    // when it cannot be made (logged by the registry).
    static boost::shared_ptr<PrinterMonitor> GetOrCreate(const std::string& printerName);
    // Stops every monitor and empties the registry. The monitors that the
    // registry held last are destroyed (their threads joined) after the
    // registry's lock is released, so a callback that looks a monitor up
    // cannot dead-lock the shutdown.
    static void QuitAll();

protected:
    virtual void MonitorLoop();
    virtual void CheckLoop();
    virtual void SetBusy();
    // Waits while the cycle is busy and the monitor is not stopped.
    virtual void WaitDone();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace PrinterLib
