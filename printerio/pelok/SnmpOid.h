#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// An object identifier, kept as its arcs. A plain value.
class SnmpOid {
public:
    SnmpOid(std::initializer_list<std::uint32_t> arcs) : arcs_(arcs) {}

    // This identifier followed by more arcs.
    SnmpOid Child(std::initializer_list<std::uint32_t> arcs) const;
    const std::vector<std::uint32_t>& Arcs() const { return arcs_; }
    // The BER contents octets: the first two arcs as 40 x + y, every further
    // arc base-128 with the high bit on all but its last octet.
    // REQUIRES: at least two arcs, the first at most 2.
    std::vector<std::uint8_t> Encode() const;

private:
    std::vector<std::uint32_t> arcs_;
};

// Appends one arc in base 128.
void AppendOidArc(std::vector<std::uint8_t>& out, std::uint32_t arc);

// The objects the LAN side asks for, each built from its parent.
namespace SnmpObjects {
const SnmpOid& Mib2();               // 1.3.6.1.2.1
const SnmpOid& IfPhysAddress1();     // ifPhysAddress of interface 1
const SnmpOid& Enterprise();         // 1.3.6.1.4.1.51797
const SnmpOid& PrinterObjects();     // enterprise .1.2.2
const SnmpOid& DeviceEntry();        // printer objects .1.1.1
const SnmpOid& DeviceId();           // device entry .1.1: IEEE 1284 device ID
const SnmpOid& StatusRecord();       // device entry .4.1
const SnmpOid& IdentityText();       // device entry .5.1
const SnmpOid& RemoteBlockTunnel();  // printer objects .40.1.1.2
const SnmpOid& D4CommandTunnel();    // printer objects .44.1.1.2.1
}  // namespace SnmpObjects
