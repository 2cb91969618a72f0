// fuzz-links: families_k47
// The media requests name banks ("no") and base media ("baseMedia") by lists
// of numbers, or "all", from the management program. Any list is refused
// (BadArguments) or answered from the caches, one member per asked number's
// key; what the caches lack is asked of the printer, which the harness
// refuses (Shutdown).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "fuzz/StoppedSequence.h"
#include "messaging/JsonKeyConstants.h"

namespace {

// Cached media for banks 1 and 2 and base media 1 and 200.
picojson::object Cached(const char* first, const char* second) {
    picojson::object media;
    media["BaseMedia"] = picojson::value(1.0);
    picojson::object cache;
    cache[first] = picojson::value(media);
    cache[second] = picojson::value(media);
    return cache;
}

// A cache key is the asked number's low byte in decimal.
void CheckKeys(const picojson::object& out) {
    for (const auto& [key, value] : out) {
        if (key == "version" || key == "utc") continue;
        if (key.empty() || key.size() > 3 ||
            key.find_first_not_of("0123456789") != std::string::npos || std::stoi(key) > 255) {
            __builtin_trap();
        }
    }
}

void Check(PIOErr rc, std::initializer_list<PIOErr> allowed) {
    for (PIOErr a : allowed) {
        if (rc == a) return;
    }
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::StoppedSequence s;
    static const bool cached = [] {
        s.info.SetValue(JsonKey::mediaParam, Cached("1", "2"));
        s.info.SetValue(JsonKey::baseMedia, Cached("1", "200"));
        return true;
    }();
    (void)cached;
    picojson::object args;
    if (!fuzzing::ParseObject(data, size, args)) return 0;
    PrinterLib::VerrinSequence& sequence = *s.sequence;

    picojson::object out;
    Check(sequence.GetCachedMediaInfo(s.info, args, out), {PIOErr::OK, PIOErr::BadArguments});
    CheckKeys(out);
    out.clear();
    Check(sequence.GetDefaultMediaInfoFromCache(s.info, args, out),
          {PIOErr::OK, PIOErr::BadArguments});
    CheckKeys(out);
    out.clear();
    Check(sequence.GetDefaultMediaInfoCache(s.io, s.info, *s.spec, args, out),
          {PIOErr::OK, PIOErr::BadArguments, PIOErr::Shutdown});
    CheckKeys(out);
    out.clear();
    Check(sequence.GatherDefaultMediaInfo(s.io, s.info, *s.spec, args, out),
          {PIOErr::OK, PIOErr::BadArguments, PIOErr::Shutdown});
    CheckKeys(out);
    return 0;
}
