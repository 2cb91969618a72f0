// fuzz-links: printerio_pelok
// Datagrams from the network through the SNMP response reader. No input may
// read outside the datagram, and a value that is read must lie within it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "printerio/pelok/SnmpOid.h"
#include "printerio/pelok/SnmpResponse.h"

namespace {

void CheckInside(const SnmpValue& v, const std::uint8_t* begin, const std::uint8_t* end) {
    if (v.contents == nullptr) return;
    if (v.contents < begin || v.contents > end ||
        v.length > static_cast<std::size_t>(end - v.contents)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the datagram's size, so that ASan sees any overrun.
    const std::vector<std::uint8_t> datagram(data, data + size);
    const std::uint8_t* begin = datagram.data();
    SnmpResponse response;
    const PIF_ERR result = ParseSnmpResponse(begin, datagram.size(), &response);
    if (result != PIF_OK && result != PIF_ERR_COMMUNICATION && result != PIF_ERR_BER_LENGTH) {
        std::abort();
    }
    if (result == PIF_OK) {
        CheckInside(response.name, begin, begin + datagram.size());
        CheckInside(response.value, begin, begin + datagram.size());
        if (response.bindingCount == 0) std::abort();
        MatchSnmpResponse(response, static_cast<std::uint8_t>(size),
                          SnmpObjects::StatusRecord().Encode());
    }
    std::int32_t id = 0;
    PeekSnmpRequestId(begin, datagram.size(), &id);
    return 0;
}
