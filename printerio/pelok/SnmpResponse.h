#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "printerio/pelok/PIF_ERR.h"

// One value read from a BER message.
struct SnmpValue {
    std::uint8_t tag = 0;
    std::uint32_t length = 0;                // contents octets
    std::int32_t integer = 0;                // INTEGER: the number
    const std::uint8_t* contents = nullptr;  // every tag but INTEGER and NULL
};

// What ParseSnmpResponse reads of a response. The pointers point into the
// received bytes and are valid as long as they are.
struct SnmpResponse {
    std::int32_t requestId = 0;
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;
    SnmpValue name;   // the first binding's name (tag 0x06 when it is an identifier)
    SnmpValue value;  // the first binding's value
    std::uint32_t bindingCount = 0;
};

// Reads an SNMPv1 response: the message, the version (an INTEGER 0, else
// PIF_ERR_COMMUNICATION), the community, the PDU, its request id, error
// status and index, and every binding, keeping the first. The tags of the
// message and the PDU are not examined, nor the header values; matching
// them to a request is MatchSnmpResponse's. PIF_ERR_BER_LENGTH for a length
// field of more than four octets; PIF_ERR_COMMUNICATION for a truncated
// element, a length beyond the data or an empty binding list. bytes may be
// null when count is 0.
PIF_ERR ParseSnmpResponse(const std::uint8_t* bytes, std::size_t count, SnmpResponse* response);
// The same, giving only the first binding's value.
PIF_ERR ParseSnmpResponse(const std::uint8_t* bytes, std::size_t count, SnmpValue* value);

enum class SnmpMatch {
    NotOurs,  // another request's answer (id or object differ): not taken
    Refused,  // our answer, but an error status or a value that is no OCTET STRING
    Answer,   // our answer, with an OCTET STRING value
};

// Whether a parsed response answers the GetRequest with requestId for the
// object whose BER contents are given.
SnmpMatch MatchSnmpResponse(const SnmpResponse& response, std::uint8_t requestId,
                            const std::vector<std::uint8_t>& objectContents);

// The request id of an SNMP message of version 1 or 2c (the layout shared
// by requests and responses). False when the message does not have it.
bool PeekSnmpRequestId(const std::uint8_t* bytes, std::size_t count, std::int32_t* requestId);
