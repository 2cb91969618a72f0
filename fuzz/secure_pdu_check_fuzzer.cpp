// fuzz-links: snmp
// Replies of the secured channel through the check every reply PDU passes,
// outer and inner: the PDU of a decoded message, checked against its own id
// and another, then the varbinds read as the channel reads them. No input
// may read outside the reply, and a PDU is taken only when it names the
// request's id with error status 0.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "snmp/Asn1.h"
#include "snmp/Binary.h"
#include "snmp/SnmpChannel.h"

namespace {

void ReadVarbinds(const Asn1& varbinds) {
    for (int index = 0; index < 3; ++index) {
        int value = 0;
        Binary bytes;
        std::string text;
        SnmpChannel::ReadInteger(varbinds, index, value);
        SnmpChannel::ReadOctets(varbinds, index, bytes);
        SnmpChannel::ReadText(varbinds, index, text);
    }
}

void Check(const Asn1& pdu) {
    const std::int32_t id = pdu.GetChild(0).IntValue();
    for (const std::int32_t asked : {id, id ^ 1}) {
        int errorStatus = -1;
        const PIOErr rc = SnmpChannel::CheckPdu(pdu, asked, errorStatus);
        if (rc == PIOErr::OK && (asked != id || errorStatus != 0)) std::abort();
        if (rc != PIOErr::OK && rc != PIOErr::PrinterReply) std::abort();
        if (rc == PIOErr::OK) ReadVarbinds(pdu.GetChild(3));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    // A copy of exactly the input's size, so that ASan sees any overrun.
    const Binary reply(static_cast<const void*>(data), static_cast<int>(size));
    Check(Asn1(reply).GetChild(2));  // a whole message, as the outer reply
    Check(Asn1(reply));              // a bare PDU, as the decrypted inner one
    return 0;
}
