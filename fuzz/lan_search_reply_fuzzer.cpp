// fuzz-links: printerio_pelok
// Answers to the LAN search's device-ID request, from anyone on the network:
// read, matched against the request and split into the device-ID fields the
// search keeps. A field is a piece of the device ID that holds no ';' or
// carriage return.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "printerio/pelok/LANSearch.h"
#include "printerio/pelok/SnmpOid.h"
#include "printerio/pelok/SnmpResponse.h"

namespace {

void CheckField(const std::string& deviceId, const std::string& key) {
    const std::string field = GetDeviceIdField(deviceId, key);
    if (field.find_first_of(";\r") != std::string::npos) std::abort();
    if (!field.empty() && deviceId.find(key + field) == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the datagram's size, so that ASan sees any overrun.
    const std::vector<std::uint8_t> datagram(data, data + size);
    SnmpResponse response;
    if (ParseSnmpResponse(datagram.data(), datagram.size(), &response) == PIF_OK &&
        response.requestId >= 0 && response.requestId < 256 &&
        MatchSnmpResponse(response, static_cast<std::uint8_t>(response.requestId),
                          SnmpObjects::DeviceId().Encode()) == SnmpMatch::Answer) {
        const std::string deviceId(reinterpret_cast<const char*>(response.value.contents),
                                   response.value.length);
        CheckField(deviceId, "MFG:");
        CheckField(deviceId, "MDL:");
    }
    // The whole input as a device ID, with a key taken from its first bytes.
    const std::string whole(datagram.begin(), datagram.end());
    const std::size_t keyLength = whole.empty() ? 0 : static_cast<unsigned char>(whole[0]) % 6;
    if (whole.size() > keyLength) CheckField(whole.substr(1 + keyLength), whole.substr(1, keyLength));
    return 0;
}
