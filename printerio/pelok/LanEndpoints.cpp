/*
 * Holds the ports and broadcast addresses the LAN code sends to, starting from the LanWire
 * constants. The ports are separate atomics, while the two address texts share one mutex. The
 * address getters return copies, so a text already handed out does not change when a testing
 * function moves the targets.
 */
#include "printerio/pelok/LanEndpoints.h"

#include <atomic>
#include <mutex>

#include "printerio/pelok/LanWire.h"

namespace {

std::atomic<std::uint16_t> snmpPort{LanWire::Port::kSnmp};
std::atomic<std::uint16_t> lpdPort{LanWire::Port::kLpd};
std::atomic<std::uint16_t> ippPort{LanWire::Port::kIpp};

struct Targets {
    std::mutex mutex;  // leaf
    std::string ipv4 = LanWire::kIpv4Broadcast;
    std::string ipv6 = LanWire::kIpv6AllNodes;
};

Targets& GetTargets() {
    static Targets* targets = new Targets;  // never destroyed: searches may outlive statics
    return *targets;
}

}  // namespace

std::uint16_t SnmpPort() { return snmpPort.load(); }
std::uint16_t LpdPort() { return lpdPort.load(); }
std::uint16_t IppPort() { return ippPort.load(); }

std::string Ipv4BroadcastTarget() {
    std::lock_guard<std::mutex> lock(GetTargets().mutex);
    return GetTargets().ipv4;
}

std::string Ipv6BroadcastTarget() {
    std::lock_guard<std::mutex> lock(GetTargets().mutex);
    return GetTargets().ipv6;
}

namespace testing_only {
void SetPrinterPortsForTesting(std::uint16_t snmp, std::uint16_t lpd, std::uint16_t ipp) {
    // Zero selects the fixed port, so 0, 0, 0 restores 161, 515 and 631.
    snmpPort = snmp ? snmp : LanWire::Port::kSnmp;
    lpdPort = lpd ? lpd : LanWire::Port::kLpd;
    ippPort = ipp ? ipp : LanWire::Port::kIpp;
}

void SetBroadcastTargetsForTesting(const std::string& ipv4, const std::string& ipv6) {
    std::lock_guard<std::mutex> lock(GetTargets().mutex);
    // Both texts change under one lock; an empty argument puts back the LanWire constant.
    GetTargets().ipv4 = ipv4.empty() ? LanWire::kIpv4Broadcast : ipv4;
    GetTargets().ipv6 = ipv6.empty() ? LanWire::kIpv6AllNodes : ipv6;
}
}  // namespace testing_only
