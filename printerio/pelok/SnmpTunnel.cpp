/*
 * Carries printer commands inside SNMP GetRequests, as extra arcs on a tunnel object, and takes
 * the printer's answer out of the reply. BuildSnmpCommandRequest encodes the bytes and stamps the
 * message with an id from a process-wide counter, which SnmpCommandRequestId reads back from the
 * finished message. ParseSnmpCommandReply searches the raw reply for a marker or for the echoed
 * command instead of walking its BER structure. Request and echo search share EncodeTunnelBytes
 * and must keep doing so.
 */
#include "printerio/pelok/SnmpTunnel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "printerio/pelok/LanWire.h"
#include "printerio/pelok/SnmpOid.h"
#include "printerio/pelok/SnmpRequest.h"
#include "printerio/pelok/SnmpResponse.h"

namespace {

constexpr std::uint8_t kRemoteBlockHeaderTag = 0x08;
constexpr char kPrinterAnswerMarker[] = "@BDC PS\r\n";
// Leaves out the terminating zero, which is not part of the pattern.
constexpr std::size_t kMarkerSize = sizeof kPrinterAnswerMarker - 1;
// A match must end within this many leading bytes of a reply.
constexpr std::size_t kSearchWindow = 511;
// A command whose echo is this long is never looked for.
constexpr std::size_t kLongestEcho = 511;

std::uint8_t NextTunnelRequestId() {
    static std::atomic<unsigned> last{0};
    unsigned id;
    unsigned previous = last.load();
    // A failed exchange reloads previous, so the id is worked out again and two threads do not
    // take the same step. After kLastRequestId the count returns to 1, not 0.
    do {
        id = previous >= LanWire::Snmp::kLastRequestId ? 1 : previous + 1;
    } while (!last.compare_exchange_weak(previous, id));
    return static_cast<std::uint8_t>(id);
}

// First position p with p + n <= limit where pattern occurs; limit if none.
std::size_t Find(const std::uint8_t* data, std::size_t limit, const std::uint8_t* pattern,
                 std::size_t n) {
    // A real match starts below limit because n is at least 1, so limit is free to mean none.
    if (n == 0 || n > limit) return limit;
    for (std::size_t p = 0; p + n <= limit; ++p) {
        if (std::memcmp(data + p, pattern, n) == 0) return p;
    }
    return limit;
}

int ParseRemoteBlockReply(const std::uint8_t* reply, std::size_t count,
                          std::vector<std::uint8_t>& out) {
    const std::size_t limit = std::min(count, kSearchWindow);
    const auto* marker = reinterpret_cast<const std::uint8_t*>(kPrinterAnswerMarker);
    const std::size_t p = Find(reply, limit, marker, kMarkerSize);
    if (p == limit) return 0;
    // The marker itself is kept, and the copy runs to the end of the reply, past the search
    // window. When nothing matches, out is left as it was.
    out.assign(reply + p, reply + count);
    return 1;
}

int ParseD4Reply(const std::uint8_t* command, std::size_t commandCount, const std::uint8_t* reply,
                 std::size_t count, std::vector<std::uint8_t>& out) {
    if (command == nullptr) return 0;
    // A response repeats the requested identifier, whose tail is the encoded command, and the
    // value follows directly. Finding that tail therefore locates the value.
    const std::vector<std::uint8_t> echo = EncodeTunnelBytes(command, commandCount);
    if (echo.empty() || echo.size() > kLongestEcho) return 0;
    const std::size_t limit = std::min(count, kSearchWindow);
    const std::size_t m = Find(reply, limit, echo.data(), echo.size());
    if (m == limit) return 0;
    const std::size_t p = m + echo.size();  // the value's tag
    // The bound covers both the tag and the length byte read next.
    if (p + 1 >= count || reply[p] != LanWire::Snmp::kOctetString) return 0;
    // A short length such as 0x20 puts the start at p + 3; 0x82 has two more length octets, which
    // moves it to p + 5.
    const std::uint8_t b = reply[p + 1];
    // Past the tag, the length field and the printer's leading content byte.
    const std::size_t start = b <= 0x80 ? p + 3 : p + 3 + (b - 0x80u);
    // A value with nothing after its leading byte is no answer.
    if (start >= count) return 0;
    out.assign(reply + start, reply + count);
    return 1;
}

}  // namespace

std::vector<std::uint8_t> EncodeTunnelBytes(const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint8_t> out;
    if (bytes == nullptr) return out;
    // A byte needs at most two octets: 0x7F stays 7F, while 0xE5 becomes 81 65.
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) AppendOidArc(out, bytes[i]);
    return out;
}

int BuildSnmpCommandRequest(SnmpTunnel form, const std::uint8_t* bytes, std::size_t count,
                            std::vector<std::uint8_t>& out) {
    if (bytes == nullptr) return 0;
    std::vector<std::uint8_t> payload;
    std::vector<std::uint8_t> object;
    if (form == SnmpTunnel::RemoteBlock) {
        // The first byte counts the three header bytes after it plus the block, modulo 256; the
        // last two hold the block's size, high byte first. A 300-byte block gets 2F 08 01 2C.
        payload = {static_cast<std::uint8_t>((count + 3) % 256), kRemoteBlockHeaderTag,
                   static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
        object = SnmpObjects::RemoteBlockTunnel().Encode();
    } else {
        object = SnmpObjects::D4CommandTunnel().Encode();
    }
    payload.insert(payload.end(), bytes, bytes + count);
    const std::vector<std::uint8_t> encoded = EncodeTunnelBytes(payload.data(), payload.size());
    // Arcs are encoded independently, so joining the two encodings gives the encoding of the
    // longer identifier.
    object.insert(object.end(), encoded.begin(), encoded.end());
    out = EncodeGetRequest(object, NextTunnelRequestId());
    return 1;
}

std::uint8_t SnmpCommandRequestId(const std::vector<std::uint8_t>& request) {
    // Remains 0 if the message cannot be read; the counter's ids start at 1.
    std::int32_t id = 0;
    PeekSnmpRequestId(request.data(), request.size(), &id);
    return static_cast<std::uint8_t>(id);
}

int ParseSnmpCommandReply(SnmpTunnel form, const std::uint8_t* command, std::size_t commandCount,
                          const std::uint8_t* reply, std::size_t replyCount,
                          std::vector<std::uint8_t>& out) {
    if (reply == nullptr) return 0;
    switch (form) {
        case SnmpTunnel::RemoteBlock:
            return ParseRemoteBlockReply(reply, replyCount, out);
        case SnmpTunnel::D4Command:
            return ParseD4Reply(command, commandCount, reply, replyCount, out);
    }
    // Reached by a form value outside the two enumerators handled above.
    return 0;
}
