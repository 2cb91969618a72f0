#include "PrinterLib/PrinterMonitor.h"

#include <boost/chrono/system_clocks.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/shared_mutex.hpp>
#include <boost/thread/thread.hpp>
#include <boost/unordered_map.hpp>
#include <vector>

#include "support/JoinThread.h"
#include "support/SharedObjectRegistry.h"

namespace PrinterLib {

namespace {

enum State { kRunning = 0, kStopped = 1, kPaused = 2 };

constexpr int kFirstPeriodSeconds = 10;
constexpr int kCheckPeriodSeconds = 5;
constexpr int kJoinPatienceSeconds = 5;

using Clock = boost::chrono::steady_clock;
using StateReadLock = boost::shared_lock<boost::upgrade_mutex>;
using StateLookLock = boost::upgrade_lock<boost::upgrade_mutex>;
using StateWriteLock = boost::upgrade_to_unique_lock<boost::upgrade_mutex>;

using MonitorRegistry =
    SharedObjectRegistry<std::string, PrinterMonitor,
                         boost::unordered_map<std::string, boost::shared_ptr<PrinterMonitor>>>;

MonitorRegistry& Registry() {
    static MonitorRegistry registry(1.0f);
    return registry;
}

}  // namespace

// Lock order: stateLock and doneMutex are never held together.
struct PrinterMonitor::Impl {
    boost::upgrade_mutex stateLock;  // guards state and wakeups
    // Every wake-up is notify_all: both threads may wait on it at once.
    boost::condition_variable_any stateCond;
    int state = kStopped;
    // Counts the signals of stateCond, so that a spurious wake-up does not
    // shorten a timed wait and a signal between two waits is not lost.
    unsigned wakeups = 0;

    boost::mutex doneMutex;  // guards busy and stopRequested
    boost::condition_variable doneCond;
    bool busy = false;
    // Set by Stop and cleared when a cycle thread starts: a Stop that comes
    // between the cycle thread's look at the state and its WaitDone still
    // ends that wait.
    bool stopRequested = true;

    // Written by the monitor callback or its work (through the reference it
    // was given) until NotifyDone; read by the cycle thread after WaitDone.
    int period = kFirstPeriodSeconds;

    // Set by Start before the threads start; read only by those threads.
    MonitorCallback monitorCallback;
    CheckCallback checkCallback;
    // Started by Start; joined only by Start and the destructor.
    boost::thread cycleThread;
    boost::thread checkThread;
};

PrinterMonitor::PrinterMonitor(const std::string&) : impl_(new Impl) {}

PrinterMonitor::~PrinterMonitor() {
    for (boost::thread* thread : {&impl_->cycleThread, &impl_->checkThread}) {
        while (thread->joinable()) {
            Stop();
            JoinThread(*thread, kJoinPatienceSeconds);
        }
    }
}

void PrinterMonitor::Start(const MonitorCallback& monitor, const CheckCallback& check) {
    if (!monitor || !check) return;
    {
        StateLookLock look(impl_->stateLock);
        if (impl_->state != kStopped) return;
    }
    // The previous run ends on its own once it sees the stopped state; its
    // threads are joined without any lock held, so they can still take one.
    if (impl_->cycleThread.joinable()) {
        {
            StateLookLock look(impl_->stateLock);
            StateWriteLock write(look);
            ++impl_->wakeups;
        }
        impl_->stateCond.notify_all();
        impl_->cycleThread.join();
    }
    if (impl_->checkThread.joinable()) impl_->checkThread.join();

    StateLookLock look(impl_->stateLock);
    StateWriteLock write(look);
    if (impl_->state != kStopped) return;
    impl_->monitorCallback = monitor;
    impl_->checkCallback = check;
    impl_->state = check(true) ? kRunning : kPaused;
    try {
        impl_->checkThread = boost::thread([this] { CheckLoop(); });
        impl_->cycleThread = boost::thread([this] { MonitorLoop(); });
    } catch (...) {
        // A thread that could not start: the run ends again, a started
        // check thread sees the stopped state at its next look.
        impl_->state = kStopped;
        ++impl_->wakeups;
        impl_->stateCond.notify_all();
        throw;
    }
}

void PrinterMonitor::Pause() {
    StateLookLock look(impl_->stateLock);
    if (impl_->state != kRunning) return;
    StateWriteLock write(look);
    impl_->state = kPaused;
}

void PrinterMonitor::Resume() {
    {
        StateLookLock look(impl_->stateLock);
        if (impl_->state != kPaused) return;
        StateWriteLock write(look);
        impl_->state = kRunning;
        ++impl_->wakeups;
    }
    impl_->stateCond.notify_all();
}

void PrinterMonitor::Stop() {
    {
        StateLookLock look(impl_->stateLock);
        StateWriteLock write(look);
        impl_->state = kStopped;
        ++impl_->wakeups;
    }
    {
        boost::mutex::scoped_lock lock(impl_->doneMutex);
        impl_->stopRequested = true;
    }
    NotifyDone();
    impl_->doneCond.notify_all();
    impl_->stateCond.notify_all();
}

bool PrinterMonitor::IsActive() {
    StateReadLock read(impl_->stateLock);
    return impl_->state != kStopped;
}

bool PrinterMonitor::IsRunning() {
    StateReadLock read(impl_->stateLock);
    return impl_->state == kRunning;
}

void PrinterMonitor::SetBusy() {
    boost::mutex::scoped_lock lock(impl_->doneMutex);
    impl_->busy = true;
}

void PrinterMonitor::NotifyDone() {
    boost::mutex::scoped_lock lock(impl_->doneMutex);
    if (!impl_->busy) return;
    impl_->busy = false;
    impl_->doneCond.notify_all();
}

void PrinterMonitor::WaitDone() {
    boost::mutex::scoped_lock lock(impl_->doneMutex);
    impl_->doneCond.wait(lock, [this] { return !impl_->busy || impl_->stopRequested; });
}

void PrinterMonitor::MonitorLoop() {
    {
        boost::mutex::scoped_lock lock(impl_->doneMutex);
        impl_->stopRequested = false;
    }
    impl_->period = kFirstPeriodSeconds;
    StateReadLock read(impl_->stateLock);
    for (;;) {
        impl_->stateCond.wait(read, [this] { return impl_->state != kPaused; });
        if (impl_->state == kStopped) return;
        read.unlock();

        SetBusy();
        bool goOn = true;
        try {
            goOn = impl_->monitorCallback(*this, impl_->period);
            try {
                WaitDone();
            } catch (...) {
            }
        } catch (...) {
            goOn = true;  // a failed cycle is tried again next period
        }

        read.lock();
        if (impl_->state == kStopped) return;
        const auto wakeUpAt = Clock::now() + boost::chrono::seconds(impl_->period);
        const unsigned seen = impl_->wakeups;
        impl_->stateCond.wait_until(read, wakeUpAt, [this, seen] {
            return impl_->state == kStopped || impl_->wakeups != seen;
        });
        if (impl_->state == kStopped || !goOn) return;
    }
}

void PrinterMonitor::CheckLoop() {
    for (;;) {
        try {
            const bool monitoring = impl_->checkCallback(false);
            try {
                if (monitoring) {
                    Resume();
                } else {
                    Pause();
                }
            } catch (...) {
            }
        } catch (...) {
        }

        StateReadLock read(impl_->stateLock);
        if (impl_->state == kStopped) return;
        // Only a stop cuts the check period short: a Resume of this thread's
        // own making must not bring the next check forward.
        const auto wakeUpAt = Clock::now() + boost::chrono::seconds(kCheckPeriodSeconds);
        impl_->stateCond.wait_until(read, wakeUpAt, [this] { return impl_->state == kStopped; });
        if (impl_->state == kStopped) return;
    }
}

boost::shared_ptr<PrinterMonitor> PrinterMonitor::GetOrCreate(const std::string& printerName) {
    return Registry().Get(printerName, printerName);
}

void PrinterMonitor::QuitAll() {
    std::vector<boost::shared_ptr<PrinterMonitor>> released;
    Registry().Clear([&released](PrinterMonitor& monitor) {
        monitor.Stop();
        released.push_back(monitor.shared_from_this());
    });
    // Joins the threads of the monitors nobody else holds, outside the
    // registry's lock.
    released.clear();
}

}  // namespace PrinterLib
