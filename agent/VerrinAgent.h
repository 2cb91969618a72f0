#pragma once

#include <picojson.h>

#include <atomic>
#include <boost/thread/mutex.hpp>
#include <functional>
#include <memory>

#include "PrinterLib/PrinterInfoValue.h"
#include "PrinterLib/PrinterLibFacade.h"
#include "agent/RequestRunner.h"
#include "messaging/PrinterID.h"
#include "messaging/VerrinMessageFormat.h"
#include "messaging/ZMRequestInfo.h"
#include "support/PIOErr.h"
#include "support/String.h"

// The agent of one printer: the command handlers that answer every request
// about it, and the replies and events they send. Made once by main.
//
// Every handler sends exactly one reply (an empty object for a message that
// is no request). Request content that makes a facade operation throw (a
// member of the wrong type, say) is answered with BadArguments.
//
// The members are defined by area: the object, its replies and events
// (VerrinAgent.cpp), the command handlers (VerrinAgentHandlers.cpp), the
// periodic update (VerrinAgentUpdate.cpp) and the monitoring control
// (VerrinAgentMonitoring.cpp).
//
// Lock order: stateMutex is taken after any facade lock and held only while
// a cache is copied or replaced.
class VerrinAgent {
public:
    using Message = Verrin::VerrinMessageFormat;
    using Runner = Verrin::RequestRunner<Message, ZMRequestInfo>;
    using Handler = Runner::Handler;

    // Registers the printer's facade when the printers table has a row for
    // name (its model and serial); otherwise none exists until an update,
    // a connection check or "Command" makes it.
    // REQUIRES: Initialize has run.
    VerrinAgent(const zelko::String& name, const zelko::String& identity, int flags);
    VerrinAgent(const VerrinAgent&) = delete;
    VerrinAgent& operator=(const VerrinAgent&) = delete;
    virtual ~VerrinAgent() = default;

    // Sets the process-wide database path ("database.db" in the working
    // directory). Returns 0.
    static int Initialize();
    // Stops every printer monitor and drops every facade. Returns 0.
    static int Terminate();

    // Command handlers, bound into the command table by main.
    PIOErr StartPrinter(Message&& request, ZMRequestInfo&& routing, Runner* firstRunner);
    PIOErr EndPrinter(Message&& request, ZMRequestInfo&& routing);
    PIOErr SetMasterPC(Message&& request, ZMRequestInfo&& routing);
    PIOErr SetPrinterFriendlyName(Message&& request, ZMRequestInfo&& routing);
    PIOErr SetCurrentMedia(Message&& request, ZMRequestInfo&& routing);
    PIOErr SetMedia(Message&& request, ZMRequestInfo&& routing);
    PIOErr SetMediaUsage(Message&& request, ZMRequestInfo&& routing);
    PIOErr SetMediaFeed(Message&& request, ZMRequestInfo&& routing);
    PIOErr SetTime(Message&& request, ZMRequestInfo&& routing);
    PIOErr GetDefaultMediaInfo(Message&& request, ZMRequestInfo&& routing);
    PIOErr GetMediaInfo(Message&& request, ZMRequestInfo&& routing);
    PIOErr GetMediaInfoISV(Message&& request, ZMRequestInfo&& routing);
    PIOErr GetStatus(Message&& request, ZMRequestInfo&& routing);
    PIOErr GetHistoryInfo(Message&& request, ZMRequestInfo&& routing);
    PIOErr GetAttributes(Message&& request, ZMRequestInfo&& routing);
    PIOErr GetAvailable3LayersMedia(Message&& request, ZMRequestInfo&& routing);
    PIOErr ChargeInk(Message&& request, ZMRequestInfo&& routing);
    PIOErr CleanNozzle(Message&& request, ZMRequestInfo&& routing);
    PIOErr CircurateInk(Message&& request, ZMRequestInfo&& routing);
    PIOErr CheckNozzle(Message&& request, ZMRequestInfo&& routing);
    PIOErr PreheatHeater(Message&& request, ZMRequestInfo&& routing);
    PIOErr GatherStatusSheet(Message&& request, ZMRequestInfo&& routing);
    PIOErr GatherPrinterInfo(Message&& request, ZMRequestInfo&& routing);
    PIOErr Command(Message&& request, ZMRequestInfo&& routing);
    // Bound by no command; each answers like GatherPrinterInfo.
    PIOErr GatherJobInfo(Message&& request, ZMRequestInfo&& routing);
    PIOErr GatherReservedInfo(Message&& request, ZMRequestInfo&& routing);
    PIOErr GatherPrinterStaticInfo(Message&& request, ZMRequestInfo&& routing);
    PIOErr GatherMediaInfo(Message&& request, ZMRequestInfo&& routing);
    PIOErr GetLongTermInfo(Message&& request, ZMRequestInfo&& routing);
    PIOErr BadCommand(Message&& request, ZMRequestInfo&& routing);
    PIOErr Timeout(Message&& request, ZMRequestInfo&& routing);

    // Replies and events. Both drop the value when their console is gone.
    static void SendReply(const ZMRequestInfo& routing, const picojson::value& value);
    // Topic: name + "_" + identity, or the name alone for an empty identity.
    static void PublishNotice(const std::string& name, const zelko::String& identity,
                              const picojson::value& value);
    static void MakeNotice(Message& message, const std::string& name,
                           const Verrin::PrinterID& printer, const picojson::object& args);
    static void MakeNotice(Message& message, const std::string& name,
                           const Verrin::PrinterID& printer, picojson::object&& args);

    // Brings the printers-table row of printerName up to date with values
    // (serial, region id) and interfaceType; writes only when one differs
    // and the row exists (the agent never creates rows). The management
    // program's other columns stay.
    static void UpdateDatabase(const zelko::String& printerName,
                               const PrinterLib::PrinterInfoValue& values, int interfaceType);
    // 0 for a LAN printer; otherwise 1, or 2 when it may not be monitored
    // automatically (FlagNoAutoMonitoring).
    static int InterfaceType(int flags, const PrinterLib::PrinterInfoValue& values);

    // The truth of args["cache"]: null false, numbers true unless 0,
    // strings true unless empty, arrays and objects true; false and
    // present false when there is none.
    static bool CacheWanted(const picojson::object& args, bool& present);

    // The answer of "StartPrinter" to a monitor start that threw, logged
    // under "StartPrinter": a program fault Fatal, memory exhaustion
    // BadMemory, anything else BadArguments ("monitoring start failed: "
    // and the exception's text). REQUIRES: called inside a catch block.
    static PIOErr MonitoringStartFailed() noexcept;

    const zelko::String& GetName() const { return name; }

private:
    // Answers request with code; returns 0.
    PIOErr Error(Message&& request, ZMRequestInfo&& routing, PIOErr code);
    using Facade = PrinterLib::PrinterLibFacade;
    using Operation = std::function<PIOErr(Facade&, const picojson::object&)>;
    using QueryOperation =
        std::function<PIOErr(Facade&, const picojson::object&, picojson::object&)>;
    using SettingOperation = std::function<PIOErr(Facade&, const picojson::object&, bool&)>;
    // The printer identity that the monitoring callbacks and their update
    // tasks share: the update writes it on the first runner while the check
    // thread reads it, so every access copies under mutex.
    struct SharedPrinter;

    // The common road of a facade command: checks the request, runs the
    // operation on the printer's facade (found by name and serial, held
    // for the whole operation) and logs the result.
    PIOErr OperatePrinter(Message& request, const Operation& operation);
    PIOErr OperatePrinter(Message& request, const QueryOperation& operation,
                          picojson::object& output);
    PIOErr OperatePrinterAndReply(Message&& request, ZMRequestInfo&& routing,
                                  const Operation& operation);
    PIOErr OperatePrinterAndReply(Message&& request, ZMRequestInfo&& routing,
                                  const QueryOperation& operation);
    PIOErr OperatePrinterWithUpdate(Message&& request, ZMRequestInfo&& routing,
                                    const SettingOperation& operation);
    PIOErr MaintenanceOperation(Message&& request, ZMRequestInfo&& routing,
                                const Operation& operation);
    // Reads the printer's state through its facade and publishes what
    // changed: status, media and history events, the UDP media and bank
    // notices, and the attributes when the flags changed or forced; then
    // brings the printers-table row up to date. printer's serial is
    // refreshed and its name set to the agent's name; the facade writes
    // period. args is not read. PrinterBusy when not forced and the
    // management program holds the printer; PrinterOffline when the facade
    // is inactive or the printer cannot be opened.
    PIOErr Update(Verrin::PrinterID& printer, const picojson::object& args, int& period,
                  bool forced);
    // A forced update for a handler, whose reply it never changes: an
    // exception is logged and counts as a failure.
    PIOErr ForcedUpdate(Verrin::PrinterID printer);
    // Publishes "NotifyStatus" with a copy of status and caches it (status
    // is empty afterwards); returns the text of its log line.
    std::string PublishStatus(const Verrin::PrinterID& printer, picojson::object& status);
    void PublishEvent(const std::string& event, const Verrin::PrinterID& printer,
                      picojson::object&& args);
    // Publishes "NotifyAttributes" and caches the attributes; returns the
    // text of its log line.
    std::string PublishAndCacheAttributes(const Verrin::PrinterID& printer,
                                          picojson::object&& attributes);
    // The compact JSON of object[key]; a missing member is added as null, so
    // a cached object always has it.
    static std::string MemberText(picojson::object& object, const std::string& key);
    // A request that names a printer.
    static bool IsUsableRequest(const Message& request);
    // The monitor's connection check: true asks for monitoring.
    bool CheckConnection(SharedPrinter& printer, bool first);
    void PublishAttributes(const Verrin::PrinterID& printer, const picojson::object& attributes);
    // The reply to request with result and args; "{}" for a message that is
    // no request.
    void Reply(const Message& request, const ZMRequestInfo& routing, PIOErr result,
               picojson::object&& args);

    zelko::String name;
    zelko::String identity;
    int flags;
    std::atomic<bool> forceUpdate{false};
    boost::mutex stateMutex;  // guards the two caches
    picojson::object statusCache;
    picojson::object attributesCache;
    // The printer of the monitoring run "StartPrinter" began and
    // "EndPrinter" has not ended; used only on the first runner.
    std::shared_ptr<SharedPrinter> monitoredPrinter;
};
