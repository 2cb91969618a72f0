/*
 * Builds SNMPv1 GetRequests from the inside out, since an element's length field precedes contents
 * whose size must already be known. BuildSnmpRequest maps a kind to its object, encodes the
 * message through EncodeGetRequest and copies it to the caller's buffer if it fits.
 * EncodeGetRequest takes bare identifier contents, so it also serves objects outside the fixed
 * kinds.
 */
#include "printerio/pelok/SnmpRequest.h"

#include <cstring>
#include <string>

#include "printerio/pelok/LanWire.h"

namespace {

namespace Snmp = LanWire::Snmp;
using Bytes = std::vector<std::uint8_t>;

void AppendLength(Bytes& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    // The long form puts 0x80 plus the octet count first, then the length high byte first: 300
    // becomes 82 01 2C.
    int octets = 1;
    while (octets < 4 && (length >> (8 * octets)) != 0) ++octets;
    out.push_back(static_cast<std::uint8_t>(0x80 + octets));
    for (int i = octets - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
}

Bytes Element(std::uint8_t tag, const Bytes& contents) {
    Bytes out{tag};
    AppendLength(out, contents.size());
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// One octet is read as two's complement, so a value must not exceed 127 to read back unchanged;
// 0x80 would come back as -128.
Bytes SmallInteger(std::uint8_t value) { return Element(Snmp::kInteger, Bytes{value}); }

}  // namespace

const SnmpOid* SnmpRequestObject(SnmpRequestKind kind) {
    switch (kind) {
        case SnmpRequestKind::MacAddress:
            return &SnmpObjects::IfPhysAddress1();
        case SnmpRequestKind::DeviceId:
            return &SnmpObjects::DeviceId();
        case SnmpRequestKind::Status:
            return &SnmpObjects::StatusRecord();
        case SnmpRequestKind::Identity:
            return &SnmpObjects::IdentityText();
        // Takes the two IPP kinds and any number cast from outside the enum.
        default:
            return nullptr;
    }
}

std::vector<std::uint8_t> EncodeGetRequest(const std::vector<std::uint8_t>& objectContents,
                                           std::uint8_t requestId) {
    const Bytes binding =
        Element(Snmp::kSequence,
                Join({Element(Snmp::kObjectIdentifier, objectContents), Element(Snmp::kNull, {})}));
    // With short lengths the id's octet lies after the message header (2), version (3), community
    // (8), PDU header (2) and its own tag and length (2): offset 17, as kTemplateRequestIdOffset
    // says. Reordering these fields breaks that constant.
    const Bytes pdu =
        Element(Snmp::kGetRequest, Join({SmallInteger(requestId), SmallInteger(0), SmallInteger(0),
                                         Element(Snmp::kSequence, binding)}));
    const std::string community = Snmp::kCommunity;
    return Element(
        Snmp::kSequence,
        Join({SmallInteger(static_cast<std::uint8_t>(Snmp::kVersion1)),
              Element(Snmp::kOctetString, Bytes(community.begin(), community.end())), pdu}));
}

PIF_ERR BuildSnmpRequest(SnmpRequestKind kind, std::uint8_t* buffer, std::size_t capacity,
                         std::size_t* length, std::uint8_t requestId) {
    const SnmpOid* object = SnmpRequestObject(kind);
    if (object == nullptr) return PIF_ERR_PARAMETER;
    const Bytes message = EncodeGetRequest(object->Encode(), requestId);
    // Written before the capacity test, so a caller can ask with a null buffer, then allocate and
    // call again.
    if (length != nullptr) *length = message.size();
    if (capacity < message.size() || buffer == nullptr) return PIF_ERR_BUFFER;
    std::memcpy(buffer, message.data(), message.size());
    return PIF_OK;
}
