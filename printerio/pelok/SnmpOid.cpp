/*
 * Encodes object identifiers as BER contents octets and builds the ones the LAN side uses. Encode
 * merges the first two arcs and hands the result and the remaining arcs to AppendOidArc. The
 * objects are function-local statics, built on first use from their parents through Child, so
 * changing a parent's arcs moves its descendants too.
 */
#include "printerio/pelok/SnmpOid.h"

SnmpOid SnmpOid::Child(std::initializer_list<std::uint32_t> arcs) const {
    SnmpOid child = *this;
    child.arcs_.insert(child.arcs_.end(), arcs);
    return child;
}

void AppendOidArc(std::vector<std::uint8_t>& out, std::uint32_t arc) {
    // Five groups of 7 bits hold any 32-bit arc.
    std::uint8_t groups[5];
    int n = 0;
    // Low group first, then emitted in reverse: 51797 splits into 0x55, 0x14, 0x03 and goes out as
    // 83 94 55. Testing at the end gives arc 0 its one octet.
    do {
        groups[n++] = static_cast<std::uint8_t>(arc & 0x7F);
        arc >>= 7;
    } while (arc != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

std::vector<std::uint8_t> SnmpOid::Encode() const {
    std::vector<std::uint8_t> out;
    // Without two arcs there is no first octet to form; the result is empty.
    if (arcs_.size() < 2) return out;
    // 1.3 becomes 43, the octet 2B.
    AppendOidArc(out, arcs_[0] * 40 + arcs_[1]);
    for (std::size_t i = 2; i < arcs_.size(); ++i) AppendOidArc(out, arcs_[i]);
    return out;
}

namespace SnmpObjects {

const SnmpOid& Mib2() {
    static const SnmpOid oid{1, 3, 6, 1, 2, 1};
    return oid;
}
const SnmpOid& IfPhysAddress1() {
    // interfaces.ifTable.ifEntry.ifPhysAddress, interface 1
    static const SnmpOid oid = Mib2().Child({2, 2, 1, 6, 1});
    return oid;
}
const SnmpOid& Enterprise() {
    static const SnmpOid oid{1, 3, 6, 1, 4, 1, 51797};
    return oid;
}
const SnmpOid& PrinterObjects() {
    static const SnmpOid oid = Enterprise().Child({1, 2, 2});
    return oid;
}
const SnmpOid& DeviceEntry() {
    static const SnmpOid oid = PrinterObjects().Child({1, 1, 1});
    return oid;
}
const SnmpOid& DeviceId() {
    static const SnmpOid oid = DeviceEntry().Child({1, 1});
    return oid;
}
const SnmpOid& StatusRecord() {
    static const SnmpOid oid = DeviceEntry().Child({4, 1});
    return oid;
}
const SnmpOid& IdentityText() {
    static const SnmpOid oid = DeviceEntry().Child({5, 1});
    return oid;
}
// A prefix: the tunnel request appends its payload bytes as further arcs.
const SnmpOid& RemoteBlockTunnel() {
    static const SnmpOid oid = PrinterObjects().Child({40, 1, 1, 2});
    return oid;
}
const SnmpOid& D4CommandTunnel() {
    static const SnmpOid oid = PrinterObjects().Child({44, 1, 1, 2, 1});
    return oid;
}

}  // namespace SnmpObjects
