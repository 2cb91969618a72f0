#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The command tunnel: ESC/P bytes travel in the object identifier of an
// SNMP GetRequest, one sub-identifier per byte, and the printer's answer
// comes back in the value of the response.
enum class SnmpTunnel : int {
    // A remote-mode block, behind (L + 3) mod 256, 0x08 and L as 16 bits
    // big-endian; the answer is the reply from the "@BDC PS\r\n" marker on.
    RemoteBlock = 0,
    // An IEEE 1284.4 command; the answer is the value after the command's
    // echo, less the printer's leading byte.
    D4Command = 1,
};

// The bytes as sub-identifiers: a byte below 0x80 as itself, any other as
// 0x81 and (byte - 0x80).
std::vector<std::uint8_t> EncodeTunnelBytes(const std::uint8_t* bytes, std::size_t count);

// Replaces out with the complete GetRequest for the command bytes and
// returns 1; 0 (out untouched) when bytes is null. Each request carries a
// fresh request id (1..126, process-wide), so that a late answer to an
// earlier request cannot be taken for this one's.
int BuildSnmpCommandRequest(SnmpTunnel form, const std::uint8_t* bytes, std::size_t count,
                            std::vector<std::uint8_t>& out);

// The request id of a message built by BuildSnmpCommandRequest.
std::uint8_t SnmpCommandRequestId(const std::vector<std::uint8_t>& request);

// Finds the answer in a raw SNMP response by pattern search; a match must
// end within the first 511 received bytes, never past replyCount: 1 with the answer replacing out,
// 0 (out untouched) when the reply holds none. A D4 answer needs the command's echo followed by an
// OCTET STRING value. reply may be null (0).
int ParseSnmpCommandReply(SnmpTunnel form, const std::uint8_t* command, std::size_t commandCount,
                          const std::uint8_t* reply, std::size_t replyCount,
                          std::vector<std::uint8_t>& out);
