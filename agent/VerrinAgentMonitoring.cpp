// Monitoring control: "StartPrinter" and "EndPrinter", the monitor's two
// callbacks with the update task, and "GetStatus" and "GetAttributes",
// which answer from what the updates cached.
#include <boost/weak_ptr.hpp>

#include "PrinterLib/PrinterMonitor.h"
#include "agent/VerrinAgent.h"
#include "support/CaughtException.h"
#include "support/Logger.h"
#include "support/ScopedFinally.h"

namespace {

using Message = VerrinAgent::Message;
using Facade = PrinterLib::PrinterLibFacade;

}  // namespace

// One object exists per monitoring run, shared by the run's callbacks, its queued tasks and
// monitoredPrinter. Its address also serves as the run's identity: a task compares pointers to
// learn whether its run is still the current one.
struct VerrinAgent::SharedPrinter {
    // Returns a copy, so the caller can work on it for long without holding the mutex.
    Verrin::PrinterID Get() {
        boost::lock_guard<boost::mutex> lock(mutex);
        return printer;
    }
    void Set(const Verrin::PrinterID& value) {
        boost::lock_guard<boost::mutex> lock(mutex);
        printer = value;
    }

    boost::mutex mutex;  // a leaf lock: held only while copying
    Verrin::PrinterID printer;
};

// Compares the facade's flags before and after refreshing the monitoring state and acts only on a
// change or on the first check. When monitoring is wanted, publishing is left to a forced update;
// otherwise the attributes are published here, as no update will follow.
bool VerrinAgent::CheckConnection(SharedPrinter& shared, bool first) {
    const Verrin::PrinterID printer = shared.Get();
    // Held to the end of the function, also while the attributes are cached under stateMutex,
    // which is the permitted lock order.
    PrinterLib::LockedFacade facade = Facade::GetOrCreate(name, nullptr, &printer.serial, flags);
    if (!facade) return false;
    const int before = facade->GetFlags();
    const std::pair<bool, bool> state = facade->UpdateMonitoringState();
    const bool monitoring = state.second;
    if (state.first && monitoring) forceUpdate = true;
    const int after = facade->GetFlags();
    // The first check goes on even with unchanged flags, so that the initial state gets published.
    if (!first && before == after) return monitoring;
    constexpr int kConnectionBits = Facade::FlagLan | Facade::FlagUsb;
    // XOR leaves the bits that differ: a move from LAN to USB changes both and gives a nonzero
    // result, while a change in some other flag gives 0 and leaves the facade active. Update
    // answers PrinterOffline for an inactive facade.
    if (!first && ((before ^ after) & kConnectionBits) != 0) facade->SetActive(false);
    if (monitoring) {
        forceUpdate = true;
        return true;
    }
    // The line of the check callback, known by the lambda's name.
    ZLOG_AS("operator()", PublishAndCacheAttributes(printer, facade->GetMonitoringFlags(false)));
    return false;
}

PIOErr VerrinAgent::MonitoringStartFailed() noexcept {
    return zelko::LogCurrentException("StartPrinter", __LINE__, PIOErr::BadArguments,
                                      "monitoring start failed: ");
}

// Builds the run's shared state and two callbacks, then starts the monitor. The cycle callback
// only queues a task, so the update itself runs on the first runner, where monitoredPrinter can be
// used without a lock.
PIOErr VerrinAgent::StartPrinter(Message&& request, ZMRequestInfo&& routing, Runner* firstRunner) {
    request.SetPrinterName(name);
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        const auto monitor = PrinterLib::PrinterMonitor::GetOrCreate(request.printer.name.ToUtf8());
        // A monitor that is already active is refused with BadArguments, so a second
        // "StartPrinter" does not disturb the current run.
        if (!monitor || monitor->IsActive()) {
            ZLOG("monitoring object create failed: ", request.printer.name);
        } else {
            const auto printer = std::make_shared<SharedPrinter>();
            printer->Set(request.printer);
            // Copied because the callbacks outlive the request; all tasks of the run share this
            // one constant copy.
            const auto args = std::make_shared<const picojson::object>(request.args);
            const auto onCycle = [this, firstRunner, printer, args](
                                     PrinterLib::PrinterMonitor& monitor, int& period) {
                // The queued task holds the monitor weakly, so the cycle thread
                // never owns (and so never destroys) its own monitor; while it
                // runs it holds it, so the period it writes stays alive.
                const boost::weak_ptr<PrinterLib::PrinterMonitor> weak = monitor.weak_from_this();
                int* const periodOfMonitor = &period;
                const Handler task = [this, weak, periodOfMonitor, printer, args](Message&&,
                                                                                  ZMRequestInfo&&) {
                    // A task of a run that "EndPrinter" ended is dropped: the
                    // next run's cycle must not take its done for its own.
                    if (printer != monitoredPrinter) return PIOErr::OK;
                    const boost::shared_ptr<PrinterLib::PrinterMonitor> held = weak.lock();
                    if (!held) return PIOErr::OK;  // stopped and dropped: nothing waits
                    // Reports the end of the update on every way out, including an exception from
                    // Update; otherwise the cycle would go on waiting. Declared after held, it
                    // runs while the monitor is still kept alive.
                    const zelko::scoped_finally done([&held] { held->NotifyDone(); });
                    // Reads and clears in one step, so a request for a forced update that the
                    // check thread makes during this update is kept for the next one.
                    const bool forced = forceUpdate.exchange(false);
                    Verrin::PrinterID identity = printer->Get();
                    Update(identity, *args, *periodOfMonitor, forced);
                    // Writes the refreshed serial back so that the next connection check uses it.
                    // This happens whatever Update returned.
                    printer->Set(identity);
                    return PIOErr::OK;
                };
                firstRunner->Push(Runner::kHighPriority, task, Message(), ZMRequestInfo());
                return true;
            };
            const auto onCheck = [this, printer](bool first) {
                return CheckConnection(*printer, first);
            };
            // Makes this the current run; tasks holding any other SharedPrinter drop themselves
            // from now on.
            monitoredPrinter = printer;
            try {
                monitor->Start(onCycle, onCheck);
                result = PIOErr::OK;
            } catch (...) {
                result = MonitoringStartFailed();
            }
            if (result != PIOErr::OK) monitoredPrinter.reset();
        }
    }
    Reply(request, routing, result, picojson::object());
    return result;
}

// Answers OK even when nothing was being monitored, so it can be repeated. After the reset, tasks
// still queued find a null monitoredPrinter, which never equals their own, and do nothing.
PIOErr VerrinAgent::EndPrinter(Message&& request, ZMRequestInfo&& routing) {
    request.SetPrinterName(name);
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        if (const auto monitor =
                PrinterLib::PrinterMonitor::GetOrCreate(request.printer.name.ToUtf8())) {
            monitor->Stop();
        }
        monitoredPrinter.reset();
        result = PIOErr::OK;
    }
    Reply(request, routing, result, picojson::object());
    return result;
}

PIOErr VerrinAgent::GetStatus(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " received");
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        const auto monitor = PrinterLib::PrinterMonitor::GetOrCreate(name.ToUtf8());
        bool present = false;
        const bool cache = CacheWanted(request.args, present);
        bool updated = false;
        // An update is made only when no monitor keeps the cache current and the client did not
        // accept cached data. With {"cache": true} or a running monitor the cache answers as it
        // is.
        if (!(monitor && monitor->IsRunning()) && !cache) {
            updated = ForcedUpdate(request.printer) == PIOErr::OK;
        }
        picojson::object attributes;
        {
            // Both caches are copied under one lock, and publishing happens after it is released.
            boost::lock_guard<boost::mutex> lock(stateMutex);
            output = statusCache;
            attributes = attributesCache;
        }
        // The cache decides the result, not the update: a failed update still gives OK when an
        // earlier status is cached.
        result = output.empty() ? PIOErr::PrinterOffline : PIOErr::OK;
        // A successful update has already published what changed, so the cached state is sent as
        // events only when none was made.
        if (result == PIOErr::OK && !updated) {
            PublishEvent("NotifyStatus", request.printer, picojson::object(output));
            ZLOG("notify status");
            if (!attributes.empty()) PublishAttributes(request.printer, attributes);
        }
    }
    Reply(request, routing, result, std::move(output));
    ZLOG("Request: ", request.type, " result: ", result);
    return result;
}

// Prefers the facade's current flags and falls back to the cache when TryFind gives no facade. A
// success is also published as an event before the reply.
PIOErr VerrinAgent::GetAttributes(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    PIOErr result = PIOErr::BadArguments;
    bool fresh = false;
    if (request.kind == Message::kRequest) {
        if (PrinterLib::LockedFacade facade = Facade::TryFind(name)) {
            output = facade->GetMonitoringFlags(false);
            fresh = !output.empty();
            // A facade without flags yet answers Sequence; the cache is not tried in that case.
            result = fresh ? PIOErr::OK : PIOErr::Sequence;
            request.SetPrinterSerial(
                facade->GetPrinterInfoValue()[PrinterLib::PrinterInfoValue::Key]);
        } else {
            boost::lock_guard<boost::mutex> lock(stateMutex);
            output = attributesCache;
            result = output.empty() ? PIOErr::PrinterNotExists : PIOErr::OK;
        }
    }
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " result: ", result);
    if (result == PIOErr::OK) {
        PublishAttributes(request.printer, output);
        // Only values from the facade are written back; a cached answer is already there.
        if (fresh) {
            boost::lock_guard<boost::mutex> lock(stateMutex);
            attributesCache = output;
        }
    }
    Reply(request, routing, result, std::move(output));
    return result;
}
