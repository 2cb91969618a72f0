/*
 * Finds printers on the network by sending SNMP device-ID requests and turning each matching
 * answer into a PelokDeviceInfo. StartSearch opens the search socket if needed and sends to the
 * listed addresses, to the broadcast target, or to both. ReceiveReply is then called repeatedly,
 * giving one printer per call, and StopSearch drains and closes the socket. The ids of the
 * requests sent link the two halves: a reply counts only if its id was recorded since the last
 * StartSearch. For each printer found, the hardware address and identity are fetched by separate
 * queries on short-lived sockets, so replies still queued on the search socket are not disturbed.
 */
#include "printerio/pelok/LANSearch.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "printerio/pelok/LanEndpoints.h"
#include "printerio/pelok/LanWire.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "printerio/pelok/SnmpResponse.h"
#include "printerio/pelok/Socket.h"

namespace {

namespace Timeout = LanWire::Timeout;
constexpr std::size_t kBufferSize = LanWire::kDatagramSize;
constexpr std::size_t kLongestDeviceId = 1023;
constexpr std::size_t kLongestMacText = 126;
constexpr std::size_t kLongestIdentity = 127;
constexpr int kLongestDrainMs = 1000;

// Runs of spaces, and spaces at either end, yield no empty entries, so "a  b " gives "a" and "b".
std::vector<std::string> SplitBySpaces(const char* list) {
    std::vector<std::string> out;
    std::string current;
    for (const char* p = list; *p != '\0'; ++p) {
        if (*p == ' ') {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current.push_back(*p);
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

std::string HexText(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    // Two digits are added per byte and the limit is tested before each pair, so a long value is
    // cut after 63 bytes and never in the middle of one.
    for (std::size_t i = 0; i < count && text.size() + 2 <= kLongestMacText; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

}  // namespace

// The key carries its own colon, and the value runs to the next ';' or carriage return, or to the
// end of the text. With "MFG:Acme;MDL:X1;" the key "MDL:" gives "X1". A missing key gives an empty
// string.
std::string GetDeviceIdField(const std::string& deviceId, const std::string& key) {
    const std::size_t at = deviceId.find(key);
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + key.size();
    const std::size_t to = deviceId.find_first_of(";\r", from);
    return deviceId.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Destruction can block for a while, because StopSearch reads off late answers before closing.
LANSearch::~LANSearch() {
    if (searchSocket_ >= 0) StopSearch();
}

PIF_ERR LANSearch::StartSearch(const _tagPIF_SEARCH_INFO_* request) {
    if (request == nullptr) return PIF_ERR_PARAMETER;
    // An open socket is kept, so a caller can start pass after pass on the same object without
    // StopSearch in between.
    if (searchSocket_ < 0) {
        searchSocket_ = OpenSocket(request->flags != PifInterface::kIpv4, true);
        if (searchSocket_ < 0) return PIF_ERR_COMMUNICATION;
    }
    searchIpv6_ = request->flags == PifInterface::kIpv6;
    // Forgetting the earlier ids makes ReceiveReply drop answers that carry an id not used again
    // in this pass.
    idsAsked_.reset();
    const char* list = searchIpv6_ ? request->ipv6Addresses : request->ipv4Addresses;
    if (list != nullptr) {
        // The result of each send is ignored: one unreachable address must not keep the others
        // from being asked. PIF_OK therefore does not mean that a request went out.
        for (const std::string& address : SplitBySpaces(list)) SendRequest(address);
    }
    if (request->broadcast) {
        SendRequest(searchIpv6_ ? Ipv6BroadcastTarget() : Ipv4BroadcastTarget());
    }
    return PIF_OK;
}

PIF_ERR LANSearch::SendRequest(const std::string& address) {
    if (searchSocket_ < 0) return PIF_ERR_COMMUNICATION;
    // Broadcasting is enabled on the socket just before the broadcast target is used; if that
    // fails, nothing is sent.
    if (address == (searchIpv6_ ? Ipv6BroadcastTarget() : Ipv4BroadcastTarget()) &&
        EnableBroadcast(searchSocket_) < 0) {
        return PIF_ERR_COMMUNICATION;
    }
    std::uint8_t request[kBufferSize];
    std::size_t length = 0;
    const std::uint8_t id = NextRequestId();
    if (BuildSnmpRequest(SnmpRequestKind::DeviceId, request, sizeof request, &length, id) !=
        PIF_OK) {
        return PIF_ERR_COMMUNICATION;
    }
    if (SendToWithTimeout(searchSocket_, request, length, address, SnmpPort(),
                          Timeout::kDatagramSend, searchIpv6_) != static_cast<int>(length)) {
        return PIF_ERR_COMMUNICATION;
    }
    // The id is recorded only after the whole datagram was sent, so a failed send leaves no id for
    // a reply to match.
    idsAsked_.set(id);
    return PIF_OK;
}

// PIF_OK with an empty address means that no printer answered in time, and callers test for
// exactly that. A datagram that does not parse ends the call with its error and a blank device;
// the caller may simply call again.
PIF_ERR LANSearch::ReceiveReply(PelokDeviceInfo& device) {
    device = PelokDeviceInfo{};
    if (searchSocket_ < 0) return PIF_OK;
    const std::vector<std::uint8_t> object = SnmpObjects::DeviceId().Encode();
    std::uint8_t reply[kBufferSize];
    const std::uint32_t start = ElapsedMs();
    // The time left is counted from one start, so a stream of unrelated datagrams cannot prolong
    // the wait.
    for (int left = Timeout::kSearchReply; left > 0;
         left = RemainingMs(start, Timeout::kSearchReply)) {
        std::string sender;
        const int n = RecvFromWithTimeout(searchSocket_, reply, sizeof reply, &sender, nullptr,
                                          left, searchIpv6_);
        if (n < 0) return PIF_OK;
        if (n == 0) continue;
        SnmpResponse response;
        if (const PIF_ERR e = ParseSnmpResponse(reply, static_cast<std::size_t>(n), &response);
            e != PIF_OK) {
            return e;
        }
        // Only answers to this search's own requests are printers found.
        const bool asked = response.requestId >= 0 && response.requestId < 256 &&
                           idsAsked_.test(static_cast<std::size_t>(response.requestId));
        if (!asked || MatchSnmpResponse(response, static_cast<std::uint8_t>(response.requestId),
                                        object) != SnmpMatch::Answer) {
            continue;
        }
        const std::string deviceId =
            GetPifText(reinterpret_cast<const char*>(response.value.contents),
                       std::min<std::size_t>(response.value.length, kLongestDeviceId));
        device.interfaceType = searchIpv6_ ? PifInterface::kIpv6 : PifInterface::kIpv4;
        device.manufacturer = GetDeviceIdField(deviceId, "MFG:");
        device.model = GetDeviceIdField(deviceId, "MDL:");
        device.address = sender;
        // These two queries run after the reply wait and have their own time limits, so a call can
        // last longer than kSearchReply. If either fails, its field stays empty and the printer is
        // still reported.
        device.macAddress = QueryMacAddress(sender);
        device.identity = QueryIdentity(sender);
        return PIF_OK;
    }
    return PIF_OK;
}

PIF_ERR LANSearch::StopSearch() {
    if (searchSocket_ < 0) return PIF_OK;
    // Late answers are read and dropped until none comes, but not for ever:
    // a rediscovery runs under the printer's I/O lock.
    char scrap[kBufferSize];
    const std::uint32_t start = ElapsedMs();
    // The limit is tested before each receive, so the last one can overrun it by up to
    // kQueryReply.
    while (RemainingMs(start, kLongestDrainMs) > 0 &&
           RecvFromWithTimeout(searchSocket_, scrap, sizeof scrap, nullptr, nullptr,
                               Timeout::kQueryReply, searchIpv6_) > 0) {
    }
    ShutdownSocket(searchSocket_);
    CloseSocket(searchSocket_);
    searchSocket_ = -1;
    return PIF_OK;
}

// Any failure, a refusal by the printer included, returns an empty string, which callers cannot
// tell from an empty value.
std::string LANSearch::QueryValue(SnmpRequestKind kind, const std::string& address) {
    const int fd = OpenSocket(searchIpv6_, true);
    if (fd < 0) return std::string();
    std::string value;
    sockaddr_storage to;
    socklen_t toLength = 0;
    std::uint8_t request[kBufferSize];
    std::size_t length = 0;
    const std::uint8_t id = NextRequestId();
    // The order matters: the send names no destination, so the socket must be connected first.
    // Connecting also limits what arrives to datagrams from that address.
    if (MakeSocketAddress(address, SnmpPort(), searchIpv6_, to, toLength) &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&to), toLength) == 0 &&
        BuildSnmpRequest(kind, request, sizeof request, &length, id) == PIF_OK &&
        SendWithTimeout(fd, request, length, Timeout::kDatagramSend) == static_cast<int>(length)) {
        const std::vector<std::uint8_t> object = SnmpRequestObject(kind)->Encode();
        std::uint8_t reply[kBufferSize];
        const std::uint32_t start = ElapsedMs();
        for (int left = Timeout::kQueryReply; left > 0;
             left = RemainingMs(start, Timeout::kQueryReply)) {
            const int n =
                RecvFromWithTimeout(fd, reply, sizeof reply, nullptr, nullptr, left, searchIpv6_);
            if (n < 0) break;
            SnmpResponse response;
            if (n == 0 ||
                ParseSnmpResponse(reply, static_cast<std::size_t>(n), &response) != PIF_OK) {
                // Unlike in ReceiveReply, an unparsable datagram is skipped, and the wait goes on
                // for the time that remains.
                continue;
            }
            const SnmpMatch match = MatchSnmpResponse(response, id, object);
            if (match == SnmpMatch::NotOurs) continue;
            if (match == SnmpMatch::Answer) {
                // Copied by length, since the value may be raw bytes containing zeros, as a
                // hardware address can.
                value.assign(reinterpret_cast<const char*>(response.value.contents),
                             response.value.length);
            }
            break;
        }
    }
    CloseSocket(fd);
    return value;
}

std::string LANSearch::QueryMacAddress(const std::string& address) {
    const std::string value = QueryValue(SnmpRequestKind::MacAddress, address);
    return HexText(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
}

std::string LANSearch::QueryIdentity(const std::string& address) {
    const std::string value = QueryValue(SnmpRequestKind::Identity, address);
    // Cut to 127 bytes at most. LANCommunication::Rediscover compares this text for equality to
    // recognise a printer whose address has changed.
    return GetPifText(value.data(), std::min(value.size(), kLongestIdentity));
}
