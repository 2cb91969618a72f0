#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "printerio/pelok/LANCommunication.h"
#include "printerio/pelok/PIF_SEARCH_INFO.h"

// The LAN discovery: device-ID GetRequests to listed addresses and, when
// asked, to the broadcast (IPv4) or all-nodes (IPv6) address, each answer
// read as an IEEE 1284 device ID and completed with the sender's hardware
// address and identity. One thread uses an object; its sockets are its own.
class LANSearch : public LANCommunication {
public:
    LANSearch() = default;
    ~LANSearch() override;

    // Opens the search socket (IPv4 when the flags are exactly 2, else IPv6)
    // and asks every listed address, then the broadcast target when asked.
    // PIF_ERR_COMMUNICATION when the socket cannot be made; failures of
    // single requests are not reported.
    virtual PIF_ERR StartSearch(const _tagPIF_SEARCH_INFO_* request);
    // Waits up to 500 ms for an answer to one of this search's requests and
    // fills device from it (the device ID's text ends at its first NUL).
    // PIF_OK with device left empty (no address) when none came; the
    // reader's code for an answer that does not parse.
    virtual PIF_ERR ReceiveReply(PelokDeviceInfo& device);
    // Drops what is still queued and closes the search socket. Always PIF_OK.
    virtual PIF_ERR StopSearch();
    // One device-ID request to address, port 161; broadcast is allowed on
    // the socket for the broadcast target. PIF_OK when sent.
    virtual PIF_ERR SendRequest(const std::string& address);

    // The hardware address of the printer at address as upper-case
    // hexadecimal (at most 126 characters), or empty.
    std::string QueryMacAddress(const std::string& address);
    // The printer's identity text up to its first NUL (at most 127
    // characters), or empty.
    std::string QueryIdentity(const std::string& address);

private:
    // The OCTET STRING value answering kind from address within 100 ms, on a
    // socket of its own connected to the printer; empty when none.
    std::string QueryValue(SnmpRequestKind kind, const std::string& address);

    int searchSocket_ = -1;
    bool searchIpv6_ = false;
    std::bitset<256> idsAsked_;  // request ids sent since StartSearch
};

// The value of key in an IEEE 1284 device ID: from just after the first
// occurrence of key to the next ';', carriage return or the end; empty when
// the key is absent.
std::string GetDeviceIdField(const std::string& deviceId, const std::string& key);
