#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "printerio/pelok/PIF_ERR.h"
#include "printerio/pelok/SnmpOid.h"

// The fixed GetRequests of the LAN side.
enum class SnmpRequestKind : int {
    MacAddress = 0,       // MIB-II ifPhysAddress of interface 1
    DeviceId = 1,         // IEEE 1284 device ID text
    Status = 2,           // the status record
    Identity = 3,         // the identity text
    IppSupport = 4,       // no template
    IppResourcePath = 5,  // no template
};

// The object a kind asks for; null for a kind without template.
const SnmpOid* SnmpRequestObject(SnmpRequestKind kind);

// An SNMPv1 GetRequest with community "public", the request id as one
// content octet, error status and index 0, and one binding {object, NULL};
// every length in its minimal definite form.
std::vector<std::uint8_t> EncodeGetRequest(const std::vector<std::uint8_t>& objectContents,
                                           std::uint8_t requestId);

// Offset of the request id's content octet in a message of EncodeGetRequest
// whose lengths are all short (every template).
inline constexpr std::size_t kTemplateRequestIdOffset = 17;

// Copies the kind's template into buffer with requestId and writes its
// length. PIF_ERR_BUFFER (with the length needed written) when capacity is
// smaller; PIF_ERR_PARAMETER for a kind without template (length not
// meaningful). buffer may be null when capacity is 0.
PIF_ERR BuildSnmpRequest(SnmpRequestKind kind, std::uint8_t* buffer, std::size_t capacity,
                         std::size_t* length, std::uint8_t requestId);
