/*
 * Converts messages between JSON text and fields. Parse and the constructor hand the top object to
 * ReadRequest, ReadReply and ReadEvent, which fill the fields as they go and set kind last, so in
 * a fresh message kind tells whether a whole message was read. ToJson goes the other way, picking
 * a writer by kind. MakeReply turns a parsed request into the reply that ToJson then writes,
 * carrying the id over so that the two can be matched.
 */
#include "messaging/VerrinMessageFormat.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <cmath>
#include <limits>

#include "messaging/JsonHelpers.h"
#include "messaging/JsonKeyConstants.h"
#include "support/MakeString.h"

namespace Verrin {
namespace {

// The members that frame a message.
const char kRequestKey[] = "request";
const char kReplyKey[] = "reply";
const char kEventKey[] = "event";
const char kDeviceKey[] = "device";
const char kDevicesKey[] = "devices";
const char kArgsKey[] = "args";
const char kResultKey[] = "result";
// The id of a request that carries none.
const char kNoId[] = "-";

// The member `key` of object when it holds a T, else null.
template <typename T>
const T* Member(const picojson::object& object, const std::string& key) {
    // The type test comes first because picojson's get throws on a mismatch. The pointer leads
    // into object and is good only while that member stays in place.
    const auto it = object.find(key);
    if (it == object.end() || !it->second.is<T>()) return nullptr;
    return &it->second.get<T>();
}

// Toward zero, and within int: a result beyond int is no code at all.
int TruncateToInt(double number) {
    // The limits are tested before the cast, since casting a double outside int's range is
    // undefined. So 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    const double truncated = std::trunc(number);
    if (truncated >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (truncated <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(truncated);
}

picojson::value Wrap(const char* key, picojson::object&& body) {
    picojson::object top;
    top[key] = picojson::value(std::move(body));
    return picojson::value(std::move(top));
}

}  // namespace

VerrinMessageFormat::VerrinMessageFormat(const picojson::object& object) {
    // All three readers run here, whereas Parse stops at the first that succeeds: an object with a
    // valid request and a valid event ends as kEvent here and as kRequest there.
    ReadRequest(object);
    ReadReply(object);
    ReadEvent(object);
}

bool VerrinMessageFormat::Parse(const std::string& text) {
    picojson::value value;
    if (!ParseJson(text, value) || !value.is<picojson::object>()) return false;
    const picojson::object& top = value.get<picojson::object>();
    return ReadRequest(top) || ReadReply(top) || ReadEvent(top);
}

bool VerrinMessageFormat::ReadRequest(const picojson::object& top) {
    const auto* body = Member<picojson::object>(top, kRequestKey);
    if (body == nullptr) return false;
    const auto* typeText = Member<std::string>(*body, JsonKey::type);
    if (typeText == nullptr) return false;
    // Fields are written before the later checks, so a request without args returns false with
    // type, and perhaps printer, already changed.
    type = *typeText;
    const auto* device = Member<picojson::object>(*body, kDeviceKey);
    // A device that is missing or refused by FromJson makes the reader fall back to the list. A
    // request with neither is still accepted, unlike an event.
    if (device == nullptr || !printer.FromJson(*device)) {
        if (const auto* list = Member<picojson::array>(*body, kDevicesKey)) devices = *list;
    }
    const auto* arguments = Member<picojson::object>(*body, kArgsKey);
    if (arguments == nullptr) return false;
    args = *arguments;
    const auto* idText = Member<std::string>(*body, JsonKey::id);
    // The placeholder also lets the request be answered: WriteReply gives an empty object for an
    // empty id, but "-" passes. An id present as an empty string is kept as it is.
    id = idText != nullptr ? *idText : kNoId;
    kind = kRequest;
    return true;
}

bool VerrinMessageFormat::ReadReply(const picojson::object& top) {
    const auto* body = Member<picojson::object>(top, kReplyKey);
    if (body == nullptr) return false;
    const auto* typeText = Member<std::string>(*body, JsonKey::type);
    if (typeText == nullptr) return false;
    type = *typeText;
    // A reply carries the printer's members directly in its body, where WriteReply puts them, not
    // under "device".
    if (!printer.FromJson(*body)) return false;
    const auto* code = Member<double>(*body, kResultKey);
    if (code == nullptr) return false;
    result = TruncateToInt(*code);
    const auto* arguments = Member<picojson::object>(*body, kArgsKey);
    if (arguments == nullptr) return false;
    args = *arguments;
    const auto* idText = Member<std::string>(*body, JsonKey::id);
    if (idText == nullptr) return false;
    id = *idText;
    kind = kReply;
    return true;
}

bool VerrinMessageFormat::ReadEvent(const picojson::object& top) {
    const auto* body = Member<picojson::object>(top, kEventKey);
    if (body == nullptr) return false;
    const auto* typeText = Member<std::string>(*body, JsonKey::type);
    if (typeText == nullptr) return false;
    type = *typeText;
    const auto* device = Member<picojson::object>(*body, kDeviceKey);
    if (device == nullptr || !printer.FromJson(*device)) {
        const auto* list = Member<picojson::array>(*body, kDevicesKey);
        if (list == nullptr) return false;
        devices = *list;
    }
    const auto* arguments = Member<picojson::object>(*body, kArgsKey);
    if (arguments == nullptr) return false;
    args = *arguments;
    const auto* idText = Member<std::string>(*body, JsonKey::id);
    if (idText == nullptr) return false;
    id = *idText;
    kind = kEvent;
    return true;
}

picojson::value VerrinMessageFormat::ToJson() {
    switch (kind) {
        case kRequest:
            return WriteRequest();
        case kReply:
            return WriteReply();
        case kEvent:
            return WriteEvent();
        default:
            return picojson::value(picojson::object());
    }
}

picojson::value VerrinMessageFormat::WriteRequest() {
    picojson::object body;
    body[JsonKey::type] = picojson::value(type);
    if (!printer.IsEmpty()) {
        body[kDeviceKey] = picojson::value(printer.ToJson());
    } else {
        body[kDevicesKey] = picojson::value(devices);
    }
    body[kArgsKey] = picojson::value(args);
    if (id.empty()) id = NewId();
    body[JsonKey::id] = picojson::value(id);
    return Wrap(kRequestKey, std::move(body));
}

picojson::value VerrinMessageFormat::WriteReply() const {
    // A fresh id would match no request, so none is made up here.
    if (id.empty()) return picojson::value(picojson::object());
    picojson::object body = printer.ToJson();
    // Written over the printer's members: on an equal key the message's own value wins.
    body[JsonKey::type] = picojson::value(type);
    body[kArgsKey] = picojson::value(args);
    body[JsonKey::id] = picojson::value(id);
    body[kResultKey] = picojson::value(static_cast<double>(result));
    return Wrap(kReplyKey, std::move(body));
}

picojson::value VerrinMessageFormat::WriteEvent() {
    picojson::object body;
    body[JsonKey::type] = picojson::value(type);
    if (!printer.IsEmpty()) {
        picojson::object device = printer.ToJson();
        // An extra with the same key as a printer member replaces it. Without a printer the extras
        // are not written.
        for (const auto& member : deviceExtras) device[member.first] = member.second;
        body[kDeviceKey] = picojson::value(std::move(device));
    } else {
        body[kDevicesKey] = picojson::value(devices);
    }
    body[kArgsKey] = picojson::value(args);
    if (id.empty()) id = NewId();
    body[JsonKey::id] = picojson::value(id);
    return Wrap(kEventKey, std::move(body));
}

void VerrinMessageFormat::MakeReply(const VerrinMessageFormat& request, int code) {
    if (request.kind != kRequest) return;
    // Clear runs before the copying, so request must be another object; passing this message
    // itself would copy fields already emptied.
    Clear();
    type = request.type;
    printer.serial = request.printer.serial;
    printer.name = request.printer.name;
    deviceExtras = request.deviceExtras;
    result = code;
    id = request.id;
    kind = kReply;
}

void VerrinMessageFormat::Clear() {
    kind = kNone;
    type.clear();
    printer.serial = zelko::String();
    printer.name = zelko::String();
    deviceExtras.clear();
    devices.clear();
    args.clear();
    result = 0;
    id.clear();
}

void VerrinMessageFormat::SetPrinterName(const zelko::String& name) { printer.name = name; }

void VerrinMessageFormat::SetPrinterSerial(const zelko::String& serial) { printer.serial = serial; }

std::string VerrinMessageFormat::LogText(const std::string& text) {
    picojson::value value;
    if (!ParseJson(text, value))
        return MakeString("(unreadable request of ", text.size(), " bytes)");
    // The log shows the parsed value serialized again, so original spacing and whatever follows
    // the first JSON value do not appear.
    MaskPasswords(value);
    return value.serialize();
}

std::string VerrinMessageFormat::NewId() {
    // One generator per call, so threads share no generator state.
    boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

}  // namespace Verrin
