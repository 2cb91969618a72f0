#include "printerio/pelok/SnmpResponse.h"

#include <cstring>

#include "printerio/pelok/LanWire.h"

namespace {

namespace Snmp = LanWire::Snmp;

// A sequential reader over the received bytes.
struct Cursor {
    const std::uint8_t* at;
    std::size_t left;

    void Skip(std::size_t n) {
        at += n;
        left -= n;
    }
};

// A length field: short form, 0x80 (read as 0), or 0x81..0x84 and that many
// big-endian octets. The length must fit in what remains after the field.
PIF_ERR ReadLength(Cursor& c, std::uint32_t& length) {
    if (c.left < 1) return PIF_ERR_COMMUNICATION;
    const std::uint8_t first = *c.at;
    c.Skip(1);
    if (first < 0x80) {
        length = first;
    } else if (first == 0x80) {
        length = 0;
    } else if (first <= 0x84) {
        const std::size_t octets = first - 0x80u;
        if (c.left < octets) return PIF_ERR_COMMUNICATION;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | c.at[i];
        c.Skip(octets);
    } else {
        return PIF_ERR_BER_LENGTH;
    }
    return length <= c.left ? PIF_OK : PIF_ERR_COMMUNICATION;
}

// Big-endian two's complement; short contents with the high bit set are
// sign-extended. Longer contents keep their low 32 bits.
std::int32_t DecodeInteger(const std::uint8_t* contents, std::uint32_t length) {
    if (length == 0) return 0;
    std::uint32_t v = (contents[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (std::uint32_t i = 0; i < length; ++i) v = (v << 8) | contents[i];
    std::int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// One element. INTEGER, OCTET STRING, NULL and OBJECT IDENTIFIER are
// stepped over; any other tag (a SEQUENCE, a PDU) is entered.
PIF_ERR ReadElement(Cursor& c, SnmpValue& value) {
    if (c.left < 2) return PIF_ERR_COMMUNICATION;  // the tag and at least one more byte
    value = SnmpValue{};
    value.tag = *c.at;
    c.Skip(1);
    if (const PIF_ERR e = ReadLength(c, value.length); e != PIF_OK) return e;
    switch (value.tag) {
        case Snmp::kInteger:
            value.integer = DecodeInteger(c.at, value.length);
            c.Skip(value.length);
            break;
        case Snmp::kNull:
            c.Skip(value.length);
            break;
        case Snmp::kOctetString:
        case Snmp::kObjectIdentifier:
            value.contents = c.at;
            c.Skip(value.length);
            break;
        default:
            value.contents = c.at;  // stay inside
            break;
    }
    return PIF_OK;
}

// Skips one byte (a tag that is not examined) and reads its length.
PIF_ERR EnterUnexamined(Cursor& c) {
    if (c.left < 1) return PIF_ERR_COMMUNICATION;
    c.Skip(1);
    std::uint32_t length = 0;
    return ReadLength(c, length);
}

// Steps over each binding of the list as a whole.
PIF_ERR CountBindings(Cursor list, std::uint32_t listLength, std::uint32_t& count) {
    count = 0;
    Cursor c{list.at, listLength};
    while (c.left > 0) {
        if (c.left < 2) return PIF_ERR_COMMUNICATION;
        c.Skip(1);
        std::uint32_t length = 0;
        if (const PIF_ERR e = ReadLength(c, length); e != PIF_OK) return e;
        c.Skip(length);
        ++count;
    }
    return PIF_OK;
}

}  // namespace

PIF_ERR ParseSnmpResponse(const std::uint8_t* bytes, std::size_t count, SnmpResponse* response) {
    if (bytes == nullptr || response == nullptr) return PIF_ERR_COMMUNICATION;
    SnmpResponse r;
    Cursor c{bytes, count};
    SnmpValue v;
    PIF_ERR e = EnterUnexamined(c);
    if (e != PIF_OK) return e;
    if ((e = ReadElement(c, v)) != PIF_OK) return e;
    if (v.tag != Snmp::kInteger || v.integer != Snmp::kVersion1) return PIF_ERR_COMMUNICATION;
    if ((e = ReadElement(c, v)) != PIF_OK) return e;   // community
    if ((e = EnterUnexamined(c)) != PIF_OK) return e;  // PDU
    SnmpValue header[3];
    for (SnmpValue& h : header) {
        if ((e = ReadElement(c, h)) != PIF_OK) return e;
    }
    r.requestId = header[0].integer;
    r.errorStatus = header[1].integer;
    r.errorIndex = header[2].integer;

    SnmpValue list;
    if ((e = ReadElement(c, list)) != PIF_OK) return e;
    if (list.contents != c.at) return PIF_ERR_COMMUNICATION;  // a list that cannot be entered
    if ((e = CountBindings(c, list.length, r.bindingCount)) != PIF_OK) return e;
    if (r.bindingCount == 0) return PIF_ERR_COMMUNICATION;
    for (std::uint32_t i = 0; i < r.bindingCount; ++i) {
        SnmpValue binding, name, value;
        if ((e = ReadElement(c, binding)) != PIF_OK) return e;
        if ((e = ReadElement(c, name)) != PIF_OK) return e;
        if ((e = ReadElement(c, value)) != PIF_OK) return e;
        if (i == 0) {
            r.name = name;
            r.value = value;
        }
    }
    *response = r;
    return PIF_OK;
}

PIF_ERR ParseSnmpResponse(const std::uint8_t* bytes, std::size_t count, SnmpValue* value) {
    SnmpResponse response;
    const PIF_ERR e = ParseSnmpResponse(bytes, count, &response);
    if (e == PIF_OK && value != nullptr) *value = response.value;
    return e;
}

SnmpMatch MatchSnmpResponse(const SnmpResponse& response, std::uint8_t requestId,
                            const std::vector<std::uint8_t>& objectContents) {
    const bool sameObject =
        response.name.tag == Snmp::kObjectIdentifier &&
        response.name.length == objectContents.size() &&
        (objectContents.empty() ||
         std::memcmp(response.name.contents, objectContents.data(), objectContents.size()) == 0);
    if (response.requestId != requestId || !sameObject) return SnmpMatch::NotOurs;
    if (response.errorStatus != 0 || response.value.tag != Snmp::kOctetString) {
        return SnmpMatch::Refused;
    }
    return SnmpMatch::Answer;
}

bool PeekSnmpRequestId(const std::uint8_t* bytes, std::size_t count, std::int32_t* requestId) {
    if (bytes == nullptr) return false;
    Cursor c{bytes, count};
    SnmpValue v;
    if (c.left < 1 || *c.at != Snmp::kSequence || EnterUnexamined(c) != PIF_OK) return false;
    if (ReadElement(c, v) != PIF_OK || v.tag != Snmp::kInteger || v.integer < 0 || v.integer > 1) {
        return false;  // SNMPv3 and others keep their ids elsewhere
    }
    if (ReadElement(c, v) != PIF_OK || v.tag != Snmp::kOctetString) return false;
    if (c.left < 1 || (*c.at & 0xE0) != 0xA0 || EnterUnexamined(c) != PIF_OK) return false;
    if (ReadElement(c, v) != PIF_OK || v.tag != Snmp::kInteger) return false;
    if (requestId != nullptr) *requestId = v.integer;
    return true;
}
