#include "agent/VerrinAgent.h"

#include <boost/weak_ptr.hpp>
#include <cmath>

#include "PrinterLib/PrinterLibFacade.h"
#include "PrinterLib/PrinterMonitor.h"
#include "PrinterLib/PrinterMonitoringChecker.h"
#include "db/PrinterRecord.h"
#include "db/PrinterTable.h"
#include "db/VerrinDBAccessor.h"
#include "messaging/VerrinConsole.h"
#include "support/Logger.h"
#include "support/ScopedFinally.h"
#include "support/WorkingPath.h"

namespace {

using Message = VerrinAgent::Message;

constexpr char kUpdatingStatus[] = "Updating";

bool IsUsableRequest(const Message& request) {
    return request.kind == Message::kRequest && !request.printer.IsEmpty();
}

// The truth of args["cache"]: null false, numbers true unless 0, strings
// true unless empty, arrays and objects true. absent when there is none.
bool CacheWanted(const picojson::object& args, bool& present) {
    const auto it = args.find("cache");
    present = it != args.end();
    if (!present) return false;
    const picojson::value& v = it->second;
    if (v.is<picojson::null>()) return false;
    if (v.is<bool>()) return v.get<bool>();
    if (v.is<double>()) return v.get<double>() != 0.0 || std::isnan(v.get<double>());
    if (v.is<std::string>()) return !v.get<std::string>().empty();
    return true;
}

}  // namespace

VerrinAgent::VerrinAgent(const zelko::String& name, const zelko::String& identity, int flags)
    : name(name), identity(identity), flags(flags) {
    VerrinDB::PrinterRecord row;
    bool found = false;
    {
        VerrinDB::PrinterTable table;
        found = table.Get(name.ToUtf8(), &row);
    }
    if (!found) return;
    const zelko::String model(row.model);
    const zelko::String key(row.printer_id);
    Facade::GetOrCreate(name, &model, &key, flags);
}

int VerrinAgent::Initialize() {
    PrinterLib::InitDatabasePath();
    return 0;
}

int VerrinAgent::Terminate() {
    // The monitors use the facades, so they stop first.
    PrinterLib::PrinterMonitor::QuitAll();
    PrinterLib::PrinterLibFacade::ClearAll();
    return 0;
}

void VerrinAgent::SendReply(const ZMRequestInfo& routing, const picojson::value& value) {
    if (auto replier = Verrin::VerrinConsole::GetReplier()) replier->PushLine_impl(routing, value);
}

void VerrinAgent::PublishNotice(const std::string& name, const zelko::String& identity,
                                const picojson::value& value) {
    auto publisher = Verrin::VerrinConsole::GetPublisher();
    if (!publisher) return;
    const std::string topic = identity.empty() ? name : name + "_" + identity.ToUtf8();
    publisher->PushLine_impl(topic, value);
}

void VerrinAgent::MakeNotice(Message& message, const std::string& name,
                             const Verrin::PrinterID& printer, const picojson::object& args) {
    MakeNotice(message, name, printer, picojson::object(args));
}

void VerrinAgent::MakeNotice(Message& message, const std::string& name,
                             const Verrin::PrinterID& printer, picojson::object&& args) {
    message.Clear();
    message.kind = Message::kEvent;
    message.type = name;
    message.SetPrinterSerial(printer.serial);
    message.SetPrinterName(printer.name);
    message.args = std::move(args);
    message.id.clear();
}

void VerrinAgent::Reply(const Message& request, const ZMRequestInfo& routing, PIOErr result,
                        picojson::object&& args) {
    Message reply;
    if (request.kind == Message::kRequest) {
        reply.MakeReply(request, result);
        reply.args = std::move(args);
    }
    SendReply(routing, reply.ToJson());
}

PIOErr VerrinAgent::Error(Message&& request, ZMRequestInfo&& routing, PIOErr code) {
    request.SetPrinterName(name);
    Reply(request, routing, code, picojson::object());
    ZLOG("Request: ", request.type, " error: ", code);
    return PIOErr::OK;
}

PIOErr VerrinAgent::BadCommand(Message&& request, ZMRequestInfo&& routing) {
    return Error(std::move(request), std::move(routing), PIOErr::BadCommand);
}

PIOErr VerrinAgent::Timeout(Message&& request, ZMRequestInfo&& routing) {
    PIOErr code = PIOErr::Timeout;
    boost::unique_lock<boost::mutex> lock(stateMutex, boost::try_to_lock);
    if (lock.owns_lock()) {
        const auto it = statusCache.find("status");
        if (it != statusCache.end() && it->second.is<std::string>() &&
            it->second.get<std::string>() == kUpdatingStatus) {
            code = PIOErr::ServerBusy;
        }
        lock.unlock();
    }
    return Error(std::move(request), std::move(routing), code);
}

struct VerrinAgent::SharedPrinter {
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

namespace {

// The compact JSON of object[key]; a missing member is added as null, so
// the cached object always has it.
std::string MemberText(picojson::object& object, const std::string& key) {
    return object[key].serialize();
}

}  // namespace

void VerrinAgent::PublishAttributes(const Verrin::PrinterID& printer,
                                    const picojson::object& attributes) {
    Message event;
    MakeNotice(event, "NotifyAttributes", printer, picojson::object());
    event.deviceExtras = attributes;
    PublishNotice("NotifyAttributes", identity, event.ToJson());
}

PIOErr VerrinAgent::Update(Verrin::PrinterID& printer, const picojson::object&, int& period,
                           bool forced) {
    zelko::String model;
    {
        VerrinDB::PrinterTable table;
        VerrinDB::PrinterRecord row;
        if (table.Get(name.ToUtf8(), &row)) {
            printer.serial = zelko::String(row.printer_id);
            model = zelko::String(row.model);
        }
    }
    printer.name = name;
    PrinterLib::LockedFacade facade =
        Facade::GetOrCreate(printer.name, &model, &printer.serial, flags);
    if (!facade) return PIOErr::PrinterNotExists;
    const PrinterMonitoringChecker checker = facade->GetMonitoringChecker();
    if (!forced && !checker.HasAccess()) return PIOErr::PrinterBusy;

    const int flagsBefore = facade->GetFlags();
    std::unique_ptr<Facade::Io> io;
    picojson::object status;
    const bool opened = facade->PreUpdate(io, period, status);
    if (!io) return PIOErr::PrinterOffline;

    const auto publishStatus = [this, &printer](picojson::object& value) {
        Message event;
        MakeNotice(event, "NotifyStatus", printer, value);
        PublishNotice("NotifyStatus", identity, event.ToJson());
        ZLOG("notify status: ", MemberText(value, "status"),
             ", statusRaw: ", MemberText(value, "statusRaw"),
             ", error: ", MemberText(value, "error"), ", warning: ", MemberText(value, "warning"));
        boost::lock_guard<boost::mutex> lock(stateMutex);
        statusCache = std::move(value);
        value.clear();
    };
    if (!status.empty()) {
        printer.serial = facade->GetPrinterInfoValue()[PrinterLib::PrinterInfoValue::Key];
        publishStatus(status);
    }

    PIOErr result = PIOErr::PrinterOffline;
    if (opened) {
        picojson::object mediaChanges, monitoringHistory, jobHistory, discarded;
        result = facade->Update(*io, period, status, mediaChanges, monitoringHistory, jobHistory,
                                discarded);
        if (result == PIOErr::OK || forced) {
            printer.serial = facade->GetPrinterInfoValue()[PrinterLib::PrinterInfoValue::Key];
            if (forced && status.empty()) facade->GetStatus(picojson::object(), status);
            if (!status.empty()) publishStatus(status);
        }
    }

    if (facade->GetFlags() != flagsBefore || forced) {
        picojson::object attributes = facade->GetMonitoringFlags(false);
        PublishAttributes(printer, attributes);
        ZLOG("notify attributes update: ", MemberText(attributes, "monitoringRawBit"));
        boost::lock_guard<boost::mutex> lock(stateMutex);
        attributesCache = std::move(attributes);
    }
    return result;
}

PIOErr VerrinAgent::ForcedUpdate(Verrin::PrinterID printer) {
    int period = 0;
    return Update(printer, picojson::object(), period, true);
}

PIOErr VerrinAgent::OperatePrinter(Message& request, const Operation& operation) {
    picojson::object unused;
    return OperatePrinter(
        request,
        [&operation](Facade& facade, const picojson::object& in, picojson::object&) {
            return operation(facade, in);
        },
        unused);
}

PIOErr VerrinAgent::OperatePrinter(Message& request, const QueryOperation& operation,
                                   picojson::object& output) {
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " received");
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        PrinterLib::LockedFacade facade =
            Facade::FindWithKey(request.printer.name, request.printer.serial);
        result = facade ? operation(*facade, request.args, output) : PIOErr::PrinterNotExists;
    }
    ZLOG("Request: ", request.type, " result: ", result);
    return result;
}

PIOErr VerrinAgent::OperatePrinterAndReply(Message&& request, ZMRequestInfo&& routing,
                                           const Operation& operation) {
    const PIOErr result = OperatePrinter(request, operation);
    Reply(request, routing, result, picojson::object());
    return result;
}

PIOErr VerrinAgent::OperatePrinterAndReply(Message&& request, ZMRequestInfo&& routing,
                                           const QueryOperation& operation) {
    picojson::object output;
    const PIOErr result = OperatePrinter(request, operation, output);
    Reply(request, routing, result, std::move(output));
    return result;
}

PIOErr VerrinAgent::OperatePrinterWithUpdate(Message&& request, ZMRequestInfo&& routing,
                                             const SettingOperation& operation) {
    bool changed = false;
    const Verrin::PrinterID printer = request.printer;
    const PIOErr result = OperatePrinterAndReply(
        std::move(request), std::move(routing),
        Operation([&operation, &changed](Facade& facade, const picojson::object& in) {
            return operation(facade, in, changed);
        }));
    if (changed) ForcedUpdate(printer);
    return result;
}

PIOErr VerrinAgent::MaintenanceOperation(Message&& request, ZMRequestInfo&& routing,
                                         const Operation& operation) {
    ForcedUpdate(request.printer);
    return OperatePrinterAndReply(std::move(request), std::move(routing), operation);
}

namespace {

using Facade = PrinterLib::PrinterLibFacade;

// Adapters from a facade member to the operation types of the common road.
std::function<PIOErr(Facade&, const picojson::object&, bool&)> Setting(
    PIOErr (Facade::*member)(const picojson::object&, bool&)) {
    return [member](Facade& f, const picojson::object& in, bool& changed) {
        return (f.*member)(in, changed);
    };
}
std::function<PIOErr(Facade&, const picojson::object&, picojson::object&)> Query(
    PIOErr (Facade::*member)(const picojson::object&, picojson::object&)) {
    return [member](Facade& f, const picojson::object& in, picojson::object& out) {
        return (f.*member)(in, out);
    };
}
std::function<PIOErr(Facade&, const picojson::object&)> Action(
    PIOErr (Facade::*member)(const picojson::object&)) {
    return [member](Facade& f, const picojson::object& in) { return (f.*member)(in); };
}

}  // namespace

PIOErr VerrinAgent::SetMasterPC(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z), Setting(&Facade::SetMasterPC));
}
PIOErr VerrinAgent::SetPrinterFriendlyName(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z),
                                    Setting(&Facade::SetPrinterFriendlyName));
}
PIOErr VerrinAgent::SetCurrentMedia(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z), Setting(&Facade::SetCurrentMedia));
}
PIOErr VerrinAgent::SetMedia(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z), Setting(&Facade::SetMedia));
}
PIOErr VerrinAgent::SetMediaUsage(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z), Setting(&Facade::SetMediaUsage));
}
PIOErr VerrinAgent::SetMediaFeed(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z), Setting(&Facade::SetMediaFeed));
}
PIOErr VerrinAgent::SetTime(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z), Setting(&Facade::SetTime));
}
PIOErr VerrinAgent::GetDefaultMediaInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReply(std::move(r), std::move(z), Query(&Facade::GetDefaultMediaInfo));
}
PIOErr VerrinAgent::GetHistoryInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReply(std::move(r), std::move(z), Query(&Facade::GetHistoryInfo));
}
PIOErr VerrinAgent::GatherStatusSheet(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReply(std::move(r), std::move(z), Query(&Facade::GatherStatusSheet));
}
PIOErr VerrinAgent::GatherPrinterInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReply(std::move(r), std::move(z), Query(&Facade::GatherPrinterInfo));
}
PIOErr VerrinAgent::GatherJobInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReply(std::move(r), std::move(z), Query(&Facade::GatherJobInfo));
}
PIOErr VerrinAgent::GatherReservedInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReply(std::move(r), std::move(z), Query(&Facade::GatherReservedInfo));
}
PIOErr VerrinAgent::GatherPrinterStaticInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReply(std::move(r), std::move(z),
                                  Query(&Facade::GatherPrinterStaticInfo));
}
PIOErr VerrinAgent::GatherMediaInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReply(std::move(r), std::move(z), Query(&Facade::GatherMediaInfo));
}
PIOErr VerrinAgent::GetLongTermInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReply(std::move(r), std::move(z), Query(&Facade::GetLongTermInfo));
}
PIOErr VerrinAgent::ChargeInk(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z), Action(&Facade::ChargeInk));
}
PIOErr VerrinAgent::CleanNozzle(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z), Action(&Facade::CleanNozzle));
}
PIOErr VerrinAgent::CircurateInk(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z), Action(&Facade::CircurateInk));
}
PIOErr VerrinAgent::CheckNozzle(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z), Action(&Facade::CheckNozzle));
}
PIOErr VerrinAgent::PreheatHeater(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z), Action(&Facade::PreheatHeater));
}

PIOErr VerrinAgent::GetMediaInfo(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " received");
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        const Verrin::PrinterID printer = request.printer;
        const auto monitor = PrinterLib::PrinterMonitor::GetOrCreate(printer.name.ToUtf8());
        const bool monitorRuns = monitor && monitor->IsRunning();
        bool present = false;
        const bool cache = CacheWanted(request.args, present);
        result = PIOErr::OK;
        if (present && !cache && !monitorRuns) result = ForcedUpdate(printer);
        if (result == PIOErr::OK) {
            PrinterLib::LockedFacade facade = Facade::Find(printer.name);
            if (!facade) {
                result = PIOErr::PrinterNotExists;
            } else {
                result = facade->GetMediaInfo(request.args, output);
                const zelko::String key(facade->GetKey());
                if (!key.empty() && key != request.printer.serial) request.SetPrinterSerial(key);
            }
            if (result == PIOErr::NoData && monitor && monitor->IsRunning()) {
                result = PIOErr::ServerBusy;  // the monitor is still collecting the data
            }
        }
    }
    Reply(request, routing, result, std::move(output));
    ZLOG("Request: ", request.type, " result: ", result);
    return result;
}

PIOErr VerrinAgent::GetMediaInfoISV(Message&& r, ZMRequestInfo&& z) {
    return GetMediaInfo(std::move(r), std::move(z));
}

PIOErr VerrinAgent::GetAvailable3LayersMedia(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    PIOErr result = PIOErr::PrinterNotExists;
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " received");
    if (!IsUsableRequest(request)) {
        result = PIOErr::BadArguments;
    } else {
        zelko::String model;
        zelko::String mediaId;
        if (PrinterLib::LockedFacade facade =
                Facade::FindWithKey(request.printer.name, request.printer.serial)) {
            if (facade->GetInfo()) model = facade->GetInfo()->GetModelName();
            if (model.empty()) model = facade->GetModelName();
            mediaId = facade->GetPrinterInfoValue()[PrinterLib::PrinterInfoValue::RegionID];
        }
        if (model.empty() || mediaId.empty()) {
            VerrinDB::PrinterTable table;
            VerrinDB::PrinterRecord row;
            if (table.Get(name.ToUtf8(), &row)) {
                model = zelko::String(row.model);
                mediaId = zelko::String(row.GetMediaIDText());
            }
        }
        if (!model.empty() && !mediaId.empty()) {
            result = PrinterLib::GetAvailable3LayersMedia(model, mediaId, output);
        }
    }
    ZLOG("Request: ", request.type, " result: ", result);
    Reply(request, routing, result, std::move(output));
    return result;
}

bool VerrinAgent::CheckConnection(SharedPrinter& shared, bool first) {
    const Verrin::PrinterID printer = shared.Get();
    PrinterLib::LockedFacade facade = Facade::GetOrCreate(name, nullptr, &printer.serial, flags);
    if (!facade) return false;
    const int before = facade->GetFlags();
    const std::pair<bool, bool> state = facade->UpdateMonitoringState();
    const bool monitoring = state.second;
    if (state.first && monitoring) forceUpdate = true;
    const int after = facade->GetFlags();
    if (!first && before == after) return monitoring;
    constexpr int kConnectionBits = Facade::FlagLan | Facade::FlagUsb;
    if (!first && ((before ^ after) & kConnectionBits) != 0) facade->SetActive(false);
    if (monitoring) {
        forceUpdate = true;
        return true;
    }
    picojson::object attributes = facade->GetMonitoringFlags(false);
    PublishAttributes(printer, attributes);
    ZLOG("notify attributes update: ", MemberText(attributes, "monitoringRawBit"));
    boost::lock_guard<boost::mutex> lock(stateMutex);
    attributesCache = std::move(attributes);
    return false;
}

PIOErr VerrinAgent::StartPrinter(Message&& request, ZMRequestInfo&& routing, Runner* firstRunner) {
    request.SetPrinterName(name);
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        const auto monitor = PrinterLib::PrinterMonitor::GetOrCreate(request.printer.name.ToUtf8());
        if (!monitor || monitor->IsActive()) {
            ZLOG("monitoring object create failed: ", request.printer.name);
        } else {
            const auto printer = std::make_shared<SharedPrinter>();
            printer->Set(request.printer);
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
                    const boost::shared_ptr<PrinterLib::PrinterMonitor> held = weak.lock();
                    if (!held) return PIOErr::OK;  // stopped and dropped: nothing waits
                    const zelko::scoped_finally done([&held] { held->NotifyDone(); });
                    const bool forced = forceUpdate.exchange(false);
                    Verrin::PrinterID identity = printer->Get();
                    Update(identity, *args, *periodOfMonitor, forced);
                    printer->Set(identity);
                    return PIOErr::OK;
                };
                firstRunner->Push(Runner::kHighPriority, task, Message(), ZMRequestInfo());
                return true;
            };
            const auto onCheck = [this, printer](bool first) {
                return CheckConnection(*printer, first);
            };
            monitor->Start(onCycle, onCheck);
            result = PIOErr::OK;
        }
    }
    Reply(request, routing, result, picojson::object());
    return result;
}

PIOErr VerrinAgent::EndPrinter(Message&& request, ZMRequestInfo&& routing) {
    request.SetPrinterName(name);
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        if (const auto monitor =
                PrinterLib::PrinterMonitor::GetOrCreate(request.printer.name.ToUtf8())) {
            monitor->Stop();
        }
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
        if (!(monitor && monitor->IsRunning()) && !cache) {
            updated = ForcedUpdate(request.printer) == PIOErr::OK;
        }
        picojson::object attributes;
        {
            boost::lock_guard<boost::mutex> lock(stateMutex);
            output = statusCache;
            attributes = attributesCache;
        }
        result = output.empty() ? PIOErr::PrinterOffline : PIOErr::OK;
        if (result == PIOErr::OK && !updated) {
            Message event;
            MakeNotice(event, "NotifyStatus", request.printer, output);
            PublishNotice("NotifyStatus", identity, event.ToJson());
            ZLOG("notify status");
            if (!attributes.empty()) PublishAttributes(request.printer, attributes);
        }
    }
    Reply(request, routing, result, std::move(output));
    ZLOG("Request: ", request.type, " result: ", result);
    return result;
}

PIOErr VerrinAgent::GetAttributes(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    PIOErr result = PIOErr::BadArguments;
    bool fresh = false;
    if (request.kind == Message::kRequest) {
        if (PrinterLib::LockedFacade facade = Facade::TryFind(name)) {
            output = facade->GetMonitoringFlags(false);
            fresh = !output.empty();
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
        if (fresh) {
            boost::lock_guard<boost::mutex> lock(stateMutex);
            attributesCache = output;
        }
    }
    Reply(request, routing, result, std::move(output));
    return result;
}

PIOErr VerrinAgent::Command(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    request.SetPrinterName(name);
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        PrinterLib::LockedFacade facade =
            Facade::GetOrCreate(request.printer.name, nullptr, &request.printer.serial, flags);
        // The registry fails only when a facade cannot be made.
        result = facade ? facade->CheckConnection(request.args, output) : PIOErr::PrinterNotExists;
    }
    Reply(request, routing, result, std::move(output));
    ZLOG("Request: ", request.type, " result: ", result);
    return result;
}
