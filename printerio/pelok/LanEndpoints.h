#pragma once

#include <cstdint>
#include <string>

// Where the LAN side sends: the printer ports of LanWire::Port and the
// search's broadcast targets, unless a unit test moved them (the fixed ports
// and broadcasts are used inside namespaces only). Safe from any thread.
std::uint16_t SnmpPort();
std::uint16_t LpdPort();
std::uint16_t IppPort();
// "255.255.255.255" and "FF02:0:0:0:0:0:0:1".
std::string Ipv4BroadcastTarget();
std::string Ipv6BroadcastTarget();

namespace testing_only {
// Points the LAN side at test servers on other ports; 0 restores a port's
// fixed value. The programs never call this.
void SetPrinterPortsForTesting(std::uint16_t snmp, std::uint16_t lpd, std::uint16_t ipp);
// Makes the searches "broadcast" to loopback addresses; empty texts restore
// the fixed targets. The programs never call this.
void SetBroadcastTargetsForTesting(const std::string& ipv4, const std::string& ipv6);
}  // namespace testing_only
