/*
 * Turns the content octets of an element into text or numbers for display. No method looks at the
 * tag, so the caller must pick the one that fits the value. The object-identifier methods all
 * decode through OidArcs, and the two status methods go through IntValue and StatusText. Content
 * too short to decode gives an empty string or -1, except in the status methods and OidArcBytes,
 * which still produce output.
 */
#include <cstdio>
#include <vector>

#include "snmp/Asn1.h"

namespace {

// Pads with zeros to at least digits places and never cuts: 7 with 2 digits gives "07", 123 gives
// "123".
std::string Decimal(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", digits, value);
    return text;
}

std::string LowerHex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// The arcs of an object-identifier content: two from the first octet, then
// base 128. A last arc still waiting for its final octet ends as if a zero
// octet followed.
std::vector<std::uint32_t> OidArcs(const Binary& content) {
    std::vector<std::uint32_t> arcs;
    if (content.IsEmpty()) return arcs;
    // One octet packs two arcs: 0x2B is 43, giving 1 and 3.
    arcs.push_back(content.Get(0) / 40);
    arcs.push_back(content.Get(0) % 40);
    std::uint32_t arc = 0;
    bool open = false;
    for (int i = 1; i < content.Length(); ++i) {
        const std::uint8_t b = content.Get(i);
        // Seven bits per octet, high group first: 82 37 gives 2, then 2 * 128 + 55 = 311. Bits
        // beyond 32 are shifted out.
        arc = arc << 7 | (b & 0x7F);
        open = (b & 0x80) != 0;
        if (!open) {
            arcs.push_back(arc);
            arc = 0;
        }
    }
    if (open) arcs.push_back(arc << 7);
    return arcs;
}

// Words for the values 1 to 5, in order. Each ends in "(" because StatusText adds the number and
// ")".
struct StatusWords {
    const char* words[5];
};

std::string StatusText(const StatusWords& table, int value) {
    // With the printer table 3 gives "idle(3)"; a value outside 1 to 5 gives just the number, such
    // as "(9)".
    if (value >= 1 && value <= 5) return table.words[value - 1] + std::to_string(value) + ")";
    return "(" + std::to_string(value) + ")";
}

}  // namespace

std::string Asn1::BitsText() const {
    if (content_.Length() < 2) return std::string();
    const int spare = content_.Get(0);
    std::string text;
    for (int i = 1; i < content_.Length(); ++i) {
        const std::uint8_t b = content_.Get(i);
        for (int bit = 7; bit >= 0; --bit) text += ((b >> bit) & 1) != 0 ? '1' : '0';
        text += ' ';
    }
    // Drops the spare bits plus the trailing space. Content 04 A0 first gives "10100000 ", then
    // loses 5 characters and leaves "1010". A spare count larger than the text allows leaves it
    // whole.
    const std::size_t dropped = static_cast<std::size_t>(spare) + 1;
    if (text.size() >= dropped) text.resize(text.size() - dropped);
    return text;
}

std::string Asn1::OidText() const {
    std::string text;
    for (std::uint32_t arc : OidArcs(content_)) {
        if (!text.empty()) text += '.';
        text += std::to_string(arc);
    }
    return text;
}

std::string Asn1::OidCharText() const {
    std::string text;
    bool first = true;
    for (std::uint32_t arc : OidArcs(content_)) {
        if (!first) text += '.';
        // The result can hold unprintable or zero bytes: arcs 1, 3, 65 give bytes 01 and 03 and
        // the letter A, with dots between.
        text += static_cast<char>(arc & 0xFF);
        first = false;
    }
    return text;
}

int Asn1::OidArc(int index) const {
    // Content of n octets holds at most n + 1 arcs, so a larger index is refused before decoding.
    if (content_.IsEmpty() || index < 0 || index > content_.Length()) return -1;
    const std::vector<std::uint32_t> arcs = OidArcs(content_);
    if (static_cast<std::size_t>(index) >= arcs.size()) return -1;
    return static_cast<int>(arcs[index]);
}

std::string Asn1::OidArcBytes(int first, int last) const {
    std::string bytes;
    if (last < first) return bytes;
    const std::vector<std::uint32_t> arcs = OidArcs(content_);
    // The wide counter can step past last even when last is the largest int. The result has last -
    // first + 1 bytes, and a real arc ending in FF looks the same as a missing one.
    for (long long index = first; index <= last; ++index) {
        const bool present = index >= 0 && index <= content_.Length() &&
                             static_cast<std::size_t>(index) < arcs.size();
        bytes += static_cast<char>(present ? arcs[index] & 0xFF : 0xFF);
    }
    return bytes;
}

std::string Asn1::IpAddressText() const {
    if (content_.Length() < 4) return std::string();
    return content_.Left(4).DottedDecimal();
}

std::string Asn1::MacAddressText() const {
    if (content_.Length() < 6) return std::string();
    return content_.Left(6).HexDump(0, 0, "");
}

std::string Asn1::DateAndTimeText() const {
    const int length = content_.Length();
    if (length != 8 && length != 11) return std::string();
    std::string text = Decimal(content_.GetUInt16(0, false), 4);
    const char* separators[] = {"/", "/", " ", ":", ":", "."};
    // Each separator goes before its value: octets 5, 1, 13, 30, 15, 0 add "/05/01 13:30:15.00".
    for (int i = 0; i < 6; ++i) text += separators[i] + Decimal(content_.Get(2 + i), 2);
    if (length == 11) {
        text += " (";
        // This octet is already a character, the sign of the UTC offset: '+', 2, 0 gives "
        // (+02:00)".
        text += static_cast<char>(content_.Get(8));
        text += Decimal(content_.Get(9), 2) + ":" + Decimal(content_.Get(10), 2) + ")";
    }
    return text;
}

std::string Asn1::DeviceStatusText() const {
    static const StatusWords words = {{"unknown(", "running(", "warning(", "testing(", "down("}};
    // Empty content reads as 0 and so gives "(0)".
    return StatusText(words, IntValue());
}

std::string Asn1::PrinterStatusText() const {
    static const StatusWords words = {{"other(", "unknown(", "idle(", "printing(", "warmup("}};
    return StatusText(words, IntValue());
}

std::string Asn1::DetectedErrorStateText() const {
    if (content_.IsEmpty()) return std::string();
    // Indexed by octet, then by bit counted from the high end; null marks a bit without a word.
    static const char* const kWords[2][8] = {
        {"lowPaper ", "noPaper ", "lowToner ", "noToner ", "doorOpen ", "jammed ", "offline ",
         "serviceRequested "},
        {"inputTrayMissing ", "outputTrayMissing ", "markerSupplyMissing ", "outputNearFull ",
         "outputFull ", "inputTrayEmpty ", "overduePreventMaint ", nullptr},
    };
    // Octets after the second are ignored.
    const int bytes = content_.Length() >= 2 ? 2 : 1;
    std::string text = "(0x" + LowerHex(content_.Get(0));
    if (bytes == 2) text += ",0x" + LowerHex(content_.Get(1));
    text += "):";
    for (int byte = 0; byte < bytes; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            // Bit 0 is 0x80, so the single octet 0x44 gives "(0x44):noPaper jammed " with the
            // trailing space kept.
            if ((content_.Get(byte) & (0x80 >> bit)) != 0 && kWords[byte][bit] != nullptr) {
                text += kWords[byte][bit];
            }
        }
    }
    return text;
}
