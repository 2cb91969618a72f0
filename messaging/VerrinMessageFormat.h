#pragma once

#include <picojson.h>

#include <string>

#include "messaging/PrinterID.h"
#include "support/String.h"

namespace Verrin {

// One JSON message exchanged with the management program: a request it
// sends, the reply the agent sends for it, or an event the agent publishes.
// Each is an object with a single member "request", "reply" or "event".
// Objects are written with their members in the byte order of their keys.
// A value type; owned by one thread at a time.
class VerrinMessageFormat {
public:
    enum Kind : int { kNone = 0, kRequest = 1, kReply = 2, kEvent = 3 };

    int kind = kNone;
    std::string type;
    // The one printer the message is about; empty when it names none.
    PrinterID printer;
    // Members an event writer adds to "device" beside "printerID".
    picojson::object deviceExtras;
    // "devices" of a message that names no single printer.
    picojson::array devices;
    picojson::object args;
    // The result code of a reply (a PIOErr value).
    int result = 0;
    std::string id;

    VerrinMessageFormat() = default;
    // Every field default, then the request, reply and event readers in turn
    // on object; their success is not reported.
    explicit VerrinMessageFormat(const picojson::object& object);
    virtual ~VerrinMessageFormat() = default;

    // Reads text (its first complete JSON value; the rest is ignored) into
    // this message. True when a request, reply or event was read. False for
    // what ParseJson refuses, a value that is no object or a message of no
    // kind; never throws for bad input. Does not reset the message first:
    // parse into a fresh one.
    bool Parse(const std::string& text);

    // The message as JSON, chosen by kind; an empty object for kind none and
    // for a reply with an empty id. A request or event with an empty id gets
    // a new random UUID, stored in id. Throws std::range_error when the
    // printer's texts hold a value that is no character.
    picojson::value ToJson();

    // Makes this message the reply to request with result: type, printer,
    // device extras and id copied, empty args. Does nothing when request is
    // no request.
    void MakeReply(const VerrinMessageFormat& request, int result);

    void Clear();
    void SetPrinterName(const zelko::String& name);
    void SetPrinterSerial(const zelko::String& serial);

    // What a log line shows of a received request text: the text with every
    // password value masked when it parses, otherwise only a placeholder with
    // its length (an unreadable text may still hold a password).
    static std::string LogText(const std::string& text);

    // A new random (version 4) UUID as 36 lower-case characters.
    static std::string NewId();

private:
    bool ReadRequest(const picojson::object& top);
    bool ReadReply(const picojson::object& top);
    bool ReadEvent(const picojson::object& top);
    picojson::value WriteRequest();
    picojson::value WriteReply() const;
    picojson::value WriteEvent();
};

}  // namespace Verrin
