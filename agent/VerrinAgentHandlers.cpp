// The command handlers: the common road of a facade command and the
// handlers that answer from the printer data.
#include <cmath>

#include "PrinterLib/PrinterMonitor.h"
#include "agent/Guarded.h"
#include "agent/VerrinAgent.h"
#include "db/PrinterRecord.h"
#include "db/PrinterTable.h"
#include "messaging/JsonKeyConstants.h"
#include "support/Logger.h"

namespace {

using Message = VerrinAgent::Message;
using Facade = PrinterLib::PrinterLibFacade;

using Verrin::Guarded;

}  // namespace

// The return value alone can't tell a missing member from one that says no, and the callers differ
// on that: GetStatus treats both alike, while GetMediaInfo refreshes only on an explicit no. For
// example, {} gives false with present false, while {"cache": 0} and {"cache": null} give false
// with present true.
bool VerrinAgent::CacheWanted(const picojson::object& args, bool& present) {
    const auto it = args.find(JsonKey::cache);
    present = it != args.end();
    if (!present) return false;
    const picojson::value& v = it->second;
    if (v.is<picojson::null>()) return false;
    if (v.is<bool>()) return v.get<bool>();
    // Negative zero equals 0.0 and so counts as false; NaN counts as true.
    if (v.is<double>()) return v.get<double>() != 0.0 || std::isnan(v.get<double>());
    if (v.is<std::string>()) return !v.get<std::string>().empty();
    return true;
}

// Wraps the operation in the three-argument form so that both kinds share one road; the extra
// object stays empty and is thrown away. Capturing operation by reference is enough because the
// wrapper is run and dropped before this call returns.
PIOErr VerrinAgent::OperatePrinter(Message& request, const Operation& operation) {
    picojson::object unused;
    return OperatePrinter(
        request,
        [&operation](Facade& facade, const picojson::object& in, picojson::object&) {
            return operation(facade, in);
        },
        unused);
}

// Sends no reply itself; the callers do that from the returned code and output. The request is
// changed in place, so the caller must pass the same object on to Reply.
PIOErr VerrinAgent::OperatePrinter(Message& request, const QueryOperation& operation,
                                   picojson::object& output) {
    // Must come before the check and the lookup, because the facade is searched under the name
    // held in the request.
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " received");
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        // The lock lives to the end of this block, so the facade is free again before the caller
        // replies or starts an update.
        PrinterLib::LockedFacade facade =
            Facade::FindWithKey(request.printer.name, request.printer.serial);
        // The result starts as BadArguments for an unusable request and becomes PrinterNotExists
        // when no facade matches both name and serial. An operation that throws also ends as a
        // code here, so the caller still reaches its reply; output may then hold whatever was
        // written before the throw.
        result = facade ? Guarded([&] { return operation(*facade, request.args, output); })
                        : PIOErr::PrinterNotExists;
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

// Whatever the operation put into output is handed to Reply, also when the result is a failure.
PIOErr VerrinAgent::OperatePrinterAndReply(Message&& request, ZMRequestInfo&& routing,
                                           const QueryOperation& operation) {
    picojson::object output;
    const PIOErr result = OperatePrinter(request, operation, output);
    Reply(request, routing, result, std::move(output));
    return result;
}

// The reply goes out first and the forced update follows, so the client does not wait for the
// printer to be read again. The update depends on changed alone, not on the result: an operation
// that set the flag and then failed still triggers it.
PIOErr VerrinAgent::OperatePrinterWithUpdate(Message&& request, ZMRequestInfo&& routing,
                                             const SettingOperation& operation) {
    bool changed = false;
    // Copied now because the request is given away below, while the update still needs the
    // printer.
    const Verrin::PrinterID printer = request.printer;
    // Both captures are references to this frame; that holds because the operation has finished by
    // the time OperatePrinterAndReply returns.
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
    // Runs before the operation, so the state published is the one from before the maintenance
    // began. Its result is ignored: the operation is tried even when the update fails.
    ForcedUpdate(request.printer);
    return OperatePrinterAndReply(std::move(request), std::move(routing), operation);
}

namespace {

// Adapters from a facade member to the operation types of the common road.
std::function<PIOErr(Facade&, const picojson::object&, bool&)> Setting(
    PIOErr (Facade::*member)(const picojson::object&, bool&)) {
    // The member pointer is captured by value, so the returned function stays valid after Setting
    // has returned.
    return [member](Facade& f, const picojson::object& in, bool& changed) {
        return (f.*member)(in, changed);
    };
}
// The three-argument result selects the QueryOperation overload of OperatePrinterAndReply, whose
// output object becomes the reply's content.
std::function<PIOErr(Facade&, const picojson::object&, picojson::object&)> Query(
    PIOErr (Facade::*member)(const picojson::object&, picojson::object&)) {
    return [member](Facade& f, const picojson::object& in, picojson::object& out) {
        return (f.*member)(in, out);
    };
}
// The two-argument result matches Operation, so these commands reply with a code and an empty
// object.
std::function<PIOErr(Facade&, const picojson::object&)> Action(
    PIOErr (Facade::*member)(const picojson::object&)) {
    return [member](Facade& f, const picojson::object& in) { return (f.*member)(in); };
}

}  // namespace

// The setters from here to SetTime share one pattern: the facade member does the work and reports
// through its bool whether a forced update has to follow the reply.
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
// The query handlers from here to GetLongTermInfo only pass on what the facade member fills in;
// none of them forces an update.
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
// From here to PreheatHeater the commands act on the printer itself, so each is preceded by a
// forced update.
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

// Does not use OperatePrinter because it may need an update before the facade is locked, looks the
// facade up by name only, and corrects the serial in the request before replying.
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
        // Only an explicit refusal of the cache forces an update, and only while no monitor is
        // running. With {"cache": false} and a stopped monitor the printer is read first; with no
        // "cache" member it is not. If the update fails, its code becomes the answer and the
        // facade is not asked.
        if (present && !cache && !monitorRuns) result = ForcedUpdate(printer);
        if (result == PIOErr::OK) {
            // Found by name alone, so a request whose serial is missing or out of date still
            // reaches the printer.
            PrinterLib::LockedFacade facade = Facade::Find(printer.name);
            if (!facade) {
                result = PIOErr::PrinterNotExists;
            } else {
                result = Guarded([&] { return facade->GetMediaInfo(request.args, output); });
                const zelko::String key(facade->GetKey());
                // Puts the facade's own key into the request before Reply gets it. An empty key is
                // skipped so that it does not wipe out the serial the client sent.
                if (!key.empty() && key != request.printer.serial) request.SetPrinterSerial(key);
            }
            // Asks the monitor again instead of using monitorRuns, since it may have started or
            // stopped while the update and the query ran.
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

// Needs a model and a region id. It takes them from the facade, then from the printers table, and
// answers PrinterNotExists when the pair is still incomplete.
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
        // The facade is declared in the condition, so its lock ends with this block and is not
        // held during the table read or the media lookup.
        if (PrinterLib::LockedFacade facade =
                Facade::FindWithKey(request.printer.name, request.printer.serial)) {
            // GetInfo can be null; the model it gives is preferred, and the facade's own model
            // name is the fallback.
            if (facade->GetInfo()) model = facade->GetInfo()->GetModelName();
            if (model.empty()) model = facade->GetModelName();
            mediaId = facade->GetPrinterInfoValue()[PrinterLib::PrinterInfoValue::RegionID];
        }
        // One missing value is enough to replace both from the row, so the two come from the same
        // source. If the facade knew the model but had no region id, the row's model is used as
        // well. Without a row, the values stay as they were.
        if (model.empty() || mediaId.empty()) {
            VerrinDB::PrinterTable table;
            VerrinDB::PrinterRecord row;
            if (table.Get(name.ToUtf8(), &row)) {
                model = zelko::String(row.model);
                mediaId = zelko::String(row.GetMediaIDText());
            }
        }
        if (!model.empty() && !mediaId.empty()) {
            result = Guarded(
                [&] { return PrinterLib::GetAvailable3LayersMedia(model, mediaId, output); });
        }
    }
    ZLOG("Request: ", request.type, " result: ", result);
    Reply(request, routing, result, std::move(output));
    return result;
}

// Unlike the other facade commands, this one creates the facade when there is none, so it also
// works for a printer that is not registered yet. The facade then stays available to later
// commands.
PIOErr VerrinAgent::Command(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    request.SetPrinterName(name);
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        PrinterLib::LockedFacade facade =
            Facade::GetOrCreate(request.printer.name, nullptr, &request.printer.serial, flags);
        // The registry fails only when a facade cannot be made.
        result = facade ? Guarded([&] { return facade->CheckConnection(request.args, output); })
                        : PIOErr::PrinterNotExists;
    }
    Reply(request, routing, result, std::move(output));
    ZLOG("Request: ", request.type, " result: ", result);
    return result;
}
