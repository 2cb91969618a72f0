// fuzz-links: messaging
// Request texts as they arrive from the management program or standard input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "messaging/JsonHelpers.h"
#include "messaging/VerrinMessageFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Verrin::VerrinMessageFormat message;
    const bool parsed = message.Parse(text);
    // The log line never shows a text that did not parse.
    const std::string logged = Verrin::VerrinMessageFormat::LogText(text);
    picojson::value value;
    const bool readable = ParseJson(text, value);
    if (!readable && logged.compare(0, 21, "(unreadable request o") != 0) std::abort();
    if (parsed) {
        Verrin::VerrinMessageFormat reply;
        reply.MakeReply(message, -1);
        try {
            // What was written reads back as the same kind.
            Verrin::VerrinMessageFormat again;
            const std::string written = message.ToJson().serialize();
            if (!again.Parse(written) || again.kind != message.kind) std::abort();
            (void)reply.ToJson().serialize();
        } catch (const std::range_error&) {
            // A text decoded with "?" replacements always encodes; only a
            // surrogate escape ("\ud800") can fail here.
        }
    }
    return 0;
}
