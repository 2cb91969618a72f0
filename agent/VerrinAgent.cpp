#include "agent/VerrinAgent.h"

#include <cmath>

#include "PrinterLib/PrinterLibFacade.h"
#include "PrinterLib/PrinterMonitor.h"
#include "db/PrinterRecord.h"
#include "db/PrinterTable.h"
#include "db/VerrinDBAccessor.h"
#include "messaging/VerrinConsole.h"
#include "support/Logger.h"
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
    : name(name), identity(identity), flags(flags) {}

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

PIOErr VerrinAgent::Update(const Verrin::PrinterID& printer, bool forced) {
    // No printer library is linked yet: there is no facade to read.
    return PIOErr::PrinterNotExists;
}

PIOErr VerrinAgent::OperatePrinter(Message& request) {
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " received");
    const PIOErr result =
        IsUsableRequest(request) ? PIOErr::PrinterNotExists : PIOErr::BadArguments;
    ZLOG("Request: ", request.type, " result: ", result);
    return result;
}

PIOErr VerrinAgent::OperatePrinterAndReply(Message&& request, ZMRequestInfo&& routing) {
    const PIOErr result = OperatePrinter(request);
    Reply(request, routing, result, picojson::object());
    return result;
}

PIOErr VerrinAgent::OperatePrinterAndReplyWithOutput(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    const PIOErr result = OperatePrinter(request);
    Reply(request, routing, result, std::move(output));
    return result;
}

PIOErr VerrinAgent::OperatePrinterWithUpdate(Message&& request, ZMRequestInfo&& routing) {
    bool changed = false;
    const Verrin::PrinterID printer = request.printer;
    const PIOErr result = OperatePrinterAndReply(std::move(request), std::move(routing));
    if (changed) Update(printer, true);
    return result;
}

PIOErr VerrinAgent::MaintenanceOperation(Message&& request, ZMRequestInfo&& routing) {
    Update(request.printer, true);
    return OperatePrinterAndReply(std::move(request), std::move(routing));
}

PIOErr VerrinAgent::SetMasterPC(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z));
}
PIOErr VerrinAgent::SetPrinterFriendlyName(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z));
}
PIOErr VerrinAgent::SetCurrentMedia(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z));
}
PIOErr VerrinAgent::SetMedia(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z));
}
PIOErr VerrinAgent::SetMediaUsage(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z));
}
PIOErr VerrinAgent::SetMediaFeed(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z));
}
PIOErr VerrinAgent::SetTime(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterWithUpdate(std::move(r), std::move(z));
}
PIOErr VerrinAgent::GetDefaultMediaInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReplyWithOutput(std::move(r), std::move(z));
}
PIOErr VerrinAgent::GetHistoryInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReplyWithOutput(std::move(r), std::move(z));
}
PIOErr VerrinAgent::GatherStatusSheet(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReplyWithOutput(std::move(r), std::move(z));
}
PIOErr VerrinAgent::GatherPrinterInfo(Message&& r, ZMRequestInfo&& z) {
    return OperatePrinterAndReplyWithOutput(std::move(r), std::move(z));
}
PIOErr VerrinAgent::ChargeInk(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z));
}
PIOErr VerrinAgent::CleanNozzle(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z));
}
PIOErr VerrinAgent::CircurateInk(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z));
}
PIOErr VerrinAgent::CheckNozzle(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z));
}
PIOErr VerrinAgent::PreheatHeater(Message&& r, ZMRequestInfo&& z) {
    return MaintenanceOperation(std::move(r), std::move(z));
}

PIOErr VerrinAgent::GetMediaInfo(Message&& request, ZMRequestInfo&& routing) {
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " received");
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        bool present = false;
        const bool cache = CacheWanted(request.args, present);
        result = PIOErr::OK;
        if (present && !cache) result = Update(request.printer, true);
        if (result == PIOErr::OK) result = PIOErr::PrinterNotExists;
    }
    Reply(request, routing, result, picojson::object());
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
        std::string model;
        std::string mediaId;
        VerrinDB::PrinterTable table;
        VerrinDB::PrinterRecord row;
        if (table.Get(name.ToUtf8(), &row)) {
            model = row.model;
            mediaId = row.GetMediaIDText();
        }
        if (!model.empty() && !mediaId.empty()) {
            output["Available3LayersMedia"] = picojson::value(true);
            result = PIOErr::OK;
        }
    }
    ZLOG("Request: ", request.type, " result: ", result);
    Reply(request, routing, result, std::move(output));
    return result;
}

PIOErr VerrinAgent::StartPrinter(Message&& request, ZMRequestInfo&& routing, Runner* firstRunner) {
    request.SetPrinterName(name);
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        // No printer monitor can be made without the printer library.
        ZLOG("monitoring object create failed: ", name);
    }
    Reply(request, routing, result, picojson::object());
    return result;
}

PIOErr VerrinAgent::EndPrinter(Message&& request, ZMRequestInfo&& routing) {
    request.SetPrinterName(name);
    const PIOErr result = IsUsableRequest(request) ? PIOErr::OK : PIOErr::BadArguments;
    Reply(request, routing, result, picojson::object());
    return result;
}

PIOErr VerrinAgent::GetStatus(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " received");
    PIOErr result = PIOErr::BadArguments;
    if (IsUsableRequest(request)) {
        bool present = false;
        const bool cache = CacheWanted(request.args, present);
        bool updated = false;
        if (!cache) updated = Update(request.printer, true) == PIOErr::OK;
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
            if (!attributes.empty()) {
                MakeNotice(event, "NotifyAttributes", request.printer, picojson::object());
                event.deviceExtras = std::move(attributes);
                PublishNotice("NotifyAttributes", identity, event.ToJson());
            }
        }
    }
    Reply(request, routing, result, std::move(output));
    ZLOG("Request: ", request.type, " result: ", result);
    return result;
}

PIOErr VerrinAgent::GetAttributes(Message&& request, ZMRequestInfo&& routing) {
    picojson::object output;
    PIOErr result = PIOErr::BadArguments;
    if (request.kind == Message::kRequest) {
        boost::lock_guard<boost::mutex> lock(stateMutex);
        output = attributesCache;
        result = output.empty() ? PIOErr::PrinterNotExists : PIOErr::OK;
    }
    request.SetPrinterName(name);
    ZLOG("Request: ", request.type, " result: ", result);
    if (result == PIOErr::OK) {
        Message event;
        MakeNotice(event, "NotifyAttributes", request.printer, picojson::object());
        event.deviceExtras = output;
        PublishNotice("NotifyAttributes", identity, event.ToJson());
    }
    Reply(request, routing, result, std::move(output));
    return result;
}

PIOErr VerrinAgent::Command(Message&& request, ZMRequestInfo&& routing) {
    request.SetPrinterName(name);
    // Without the printer library no facade can be made for the check.
    const PIOErr result =
        IsUsableRequest(request) ? PIOErr::PrinterNotExists : PIOErr::BadArguments;
    Reply(request, routing, result, picojson::object());
    ZLOG("Request: ", request.type, " result: ", result);
    return result;
}
