/*
 * Connects one printer's agent to the messaging side: it answers requests through the console's
 * replier and publishes printer events through its publisher. Status and attribute updates are
 * published first, then summarised as a log text for the caller, and finally moved into caches
 * guarded by stateMutex. The time-out answer reads the status cache to choose its error code.
 * Error replies all pass through Error, which fills in the printer name, sends and logs.
 */
#include "agent/VerrinAgent.h"

#include "PrinterLib/PrinterMonitor.h"
#include "PrinterLib/StatusReply.h"
#include "db/PrinterRecord.h"
#include "db/PrinterTable.h"
#include "messaging/JsonKeyConstants.h"
#include "messaging/VerrinConsole.h"
#include "support/Logger.h"
#include "support/MakeString.h"

namespace {

using Message = VerrinAgent::Message;

}  // namespace

VerrinAgent::VerrinAgent(const zelko::String& name, const zelko::String& identity, int flags)
    : name(name), identity(identity), flags(flags) {
    VerrinDB::PrinterRecord row;
    bool found = false;
    {
        // The inner block destroys the table object before the facade is created below.
        VerrinDB::PrinterTable table;
        found = table.Get(name.ToUtf8(), &row);
    }
    // A printer without a row still gets an agent, but no facade is created for it here.
    if (!found) return;
    const zelko::String model(row.model);
    const zelko::String key(row.printer_id);
    Facade::GetOrCreate(name, &model, &key, flags);
}

bool VerrinAgent::IsUsableRequest(const Message& request) {
    return request.kind == Message::kRequest && !request.printer.IsEmpty();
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
    // Without a replier the reply is dropped silently.
    if (auto replier = Verrin::VerrinConsole::GetReplier()) replier->PushLine_impl(routing, value);
}

void VerrinAgent::PublishNotice(const std::string& name, const zelko::String& identity,
                                const picojson::value& value) {
    auto publisher = Verrin::VerrinConsole::GetPublisher();
    if (!publisher) return;
    // With identity "A1", NotifyStatus goes out under the topic "NotifyStatus_A1"; without one,
    // the bare name is the topic.
    const std::string topic = identity.empty() ? name : name + "_" + identity.ToUtf8();
    publisher->PushLine_impl(topic, value);
}

void VerrinAgent::MakeNotice(Message& message, const std::string& name,
                             const Verrin::PrinterID& printer, const picojson::object& args) {
    // Copies args so the caller keeps its object; the overload below consumes the copy.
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
    // An event answers no request, so it carries no id.
    message.id.clear();
}

std::string VerrinAgent::MemberText(picojson::object& object, const std::string& key) {
    // operator[] inserts a null member when key is absent, so the text is then "null" and the
    // object has grown by that member. This is why object cannot be const.
    return object[key].serialize();
}

void VerrinAgent::PublishEvent(const std::string& event, const Verrin::PrinterID& printer,
                               picojson::object&& args) {
    Message notice;
    MakeNotice(notice, event, printer, std::move(args));
    PublishNotice(event, identity, notice.ToJson());
}

std::string VerrinAgent::PublishStatus(const Verrin::PrinterID& printer, picojson::object& status) {
    // A copy is published before MemberText runs, so the notice lacks any null members that the
    // log text adds; the cached status does contain them.
    PublishEvent("NotifyStatus", printer, picojson::object(status));
    std::string text = MakeString("notify status: ", MemberText(status, JsonKey::status),
                                  ", statusRaw: ", MemberText(status, "statusRaw"),
                                  ", error: ", MemberText(status, "error"),
                                  ", warning: ", MemberText(status, "warning"));
    // Locked only once publishing is done, which keeps the time in which Timeout finds the mutex
    // taken short.
    boost::lock_guard<boost::mutex> lock(stateMutex);
    statusCache = std::move(status);
    // A moved-from map has unspecified contents; clearing it leaves the caller with a definitely
    // empty status.
    status.clear();
    return text;
}

void VerrinAgent::PublishAttributes(const Verrin::PrinterID& printer,
                                    const picojson::object& attributes) {
    Message event;
    MakeNotice(event, "NotifyAttributes", printer, picojson::object());
    // Attributes travel in deviceExtras, with args left empty, whereas a status travels in args.
    event.deviceExtras = attributes;
    PublishNotice("NotifyAttributes", identity, event.ToJson());
}

std::string VerrinAgent::PublishAndCacheAttributes(const Verrin::PrinterID& printer,
                                                   picojson::object&& attributes) {
    // Comes first because the log text may add a null member to attributes, and the move into the
    // cache then empties the caller's object.
    PublishAttributes(printer, attributes);
    std::string text =
        MakeString("notify attributes update: ", MemberText(attributes, JsonKey::monitoringRawBit));
    boost::lock_guard<boost::mutex> lock(stateMutex);
    attributesCache = std::move(attributes);
    return text;
}

void VerrinAgent::Reply(const Message& request, const ZMRequestInfo& routing, PIOErr result,
                        picojson::object&& args) {
    Message reply;
    // A message of another kind is still answered, but with a default Message: result and args are
    // left out.
    if (request.kind == Message::kRequest) {
        reply.MakeReply(request, result);
        reply.args = std::move(args);
    }
    SendReply(routing, reply.ToJson());
}

PIOErr VerrinAgent::Error(Message&& request, ZMRequestInfo&& routing, PIOErr code) {
    // Must precede Reply, which builds the answer from this request.
    request.SetPrinterName(name);
    Reply(request, routing, code, picojson::object());
    ZLOG("Request: ", request.type, " error: ", code);
    // OK means that the error was answered; the code itself travels in the reply.
    return PIOErr::OK;
}

PIOErr VerrinAgent::BadCommand(Message&& request, ZMRequestInfo&& routing) {
    return Error(std::move(request), std::move(routing), PIOErr::BadCommand);
}

PIOErr VerrinAgent::Timeout(Message&& request, ZMRequestInfo&& routing) {
    // Only tried: an update holding the caches must not hold up the answer.
    PIOErr code = PIOErr::Timeout;
    boost::unique_lock<boost::mutex> lock(stateMutex, boost::try_to_lock);
    if (lock.owns_lock()) {
        const auto it = statusCache.find(JsonKey::status);
        // The type is checked before get, which fails on a value that is not a string. A cached
        // status equal to StatusTextUpdating turns the answer into ServerBusy; a missing or
        // different status, or a lock not obtained, leaves Timeout.
        if (it != statusCache.end() && it->second.is<std::string>() &&
            it->second.get<std::string>() == PrinterLib::StatusTextUpdating) {
            code = PIOErr::ServerBusy;
        }
        // Released before Error so that sending the reply does not hold up status and attribute
        // updates.
        lock.unlock();
    }
    return Error(std::move(request), std::move(routing), code);
}
