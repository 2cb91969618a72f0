// fuzz-links: snmp
// Envelopes from the network through the unwrap of both request modes, with
// and without an adopted client id. No input may read outside the envelope;
// a plaintext is given out only by a successful unwrap, and one under
// authentication only when its MAC held.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PrinterLib/OrvandelSE/OVErr.h"
#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"
#include "snmp/OVSecureMessage.h"

namespace {

const std::uint8_t kSecret[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

void Unwrap(const std::string& envelope, std::uint8_t macKind, std::uint8_t cipherKind,
            const std::string& clientId) {
    OVSecureContext ctx;
    ctx.macKind = macKind;
    ctx.cipherKind = cipherKind;
    ctx.clientId = clientId;
    ctx.SetKeys("password", kSecret, sizeof kSecret);
    std::string plaintext;
    OVReplyInfo info;
    const int rc = OVOpenSSLWrapper::GetInstance().Unprotect(envelope, plaintext, info, ctx);
    if (rc != OVErr::OK && !plaintext.empty()) std::abort();
    if (rc == OVErr::OK && info.status != 0 && !plaintext.empty()) std::abort();
    if (rc == OVErr::OK && plaintext.size() > envelope.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so that ASan sees any overrun.
    const std::string envelope(reinterpret_cast<const char*>(data), size);
    Unwrap(envelope, OVSecureContext::kMacNone, OVSecureContext::kCipherNone, "");
    Unwrap(envelope, OVSecureContext::kMacHmacSha256, OVSecureContext::kCipherAes128Cbc, "");
    Unwrap(envelope, OVSecureContext::kMacHmacSha256, OVSecureContext::kCipherAes128Cbc,
           OVSecureMessage::DefaultClientId());
    // The field reader on its own, from every position.
    std::string fields = envelope;
    for (int pos = 0; pos >= 0 && static_cast<std::size_t>(pos) < fields.size();) {
        std::string value;
        const int before = pos;
        if (OVSecureMessage::ReadTlv(fields, pos, value, true) != OVErr::OK) break;
        if (pos <= before || static_cast<std::size_t>(pos) > fields.size()) std::abort();
    }
    return 0;
}
