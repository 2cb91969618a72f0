#pragma once

#include <cstddef>
#include <cstdint>

// The LAN protocol constants of the communication library, each defined
// once and the longer ones built from their parts.
namespace LanWire {

namespace Port {
inline constexpr std::uint16_t kSnmp = 161;
inline constexpr std::uint16_t kLpd = 515;
inline constexpr std::uint16_t kIpp = 631;
}  // namespace Port

// Waits, in milliseconds.
namespace Timeout {
inline constexpr int kDatagramSend = 100;  // the socket becoming writable
inline constexpr int kStatusReply = 500;   // the status query's answer
inline constexpr int kSearchReply = 500;   // one discovery reply
inline constexpr int kQueryReply = 100;    // a found printer's address / identity
inline constexpr int kLpdExchange = 100;   // each LPD send and acknowledgement
// Not bounded by the text the system follows: a connect that never
// completes would hold the printer's I/O lock.
inline constexpr int kLpdConnect = 3000;
inline constexpr int kIppConnect = 3000;
}  // namespace Timeout

// Requests and replies are read in fixed buffers of this size.
inline constexpr std::size_t kDatagramSize = 1024;

// Broadcast targets of a search.
inline constexpr const char* kIpv4Broadcast = "255.255.255.255";
inline constexpr const char* kIpv6AllNodes = "FF02:0:0:0:0:0:0:1";

// SNMPv1 as the printers speak it.
namespace Snmp {
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kObjectIdentifier = 0x06;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kGetRequest = 0xA0;
inline constexpr std::int32_t kVersion1 = 0;  // the version INTEGER of SNMPv1
inline constexpr const char* kCommunity = "public";
// Request ids run 1..kLastRequestId, so the id is one positive content octet.
inline constexpr std::uint8_t kLastRequestId = 126;
}  // namespace Snmp

// RFC 1179 job of a remote-mode block.
namespace Lpd {
inline constexpr char kReceiveJob = 0x02;
inline constexpr char kReceiveControlFile = 0x02;
inline constexpr char kReceiveDataFile = 0x03;
inline constexpr char kAcknowledge = 0x00;
inline constexpr const char* kQueue = "P1";
inline constexpr const char* kHost = "zelko-lib";
inline constexpr const char* kUser = "zelko";
inline constexpr const char* kDataFilePrefix = "dfA1";     // + host
inline constexpr const char* kControlFilePrefix = "cfA1";  // + host
inline constexpr const char* kSourceFile = "zelko.prn";
// Announced whatever the block's length: the printer reads to the end of
// the connection.
inline constexpr const char* kDataFileLength = "1073741824000";
inline constexpr std::size_t kAcknowledgeSize = 512;
}  // namespace Lpd

// The IPP Print-Job of a remote-mode block.
namespace Ipp {
inline constexpr const char* kScheme = "ipp://";
inline constexpr const char* kUser = "user";
inline constexpr const char* kDocumentFormat = "application/octet-stream";
}  // namespace Ipp

}  // namespace LanWire
