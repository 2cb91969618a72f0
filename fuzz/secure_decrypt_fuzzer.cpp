// fuzz-links: snmp
// The decryption path of a secured reply, past the MAC check: envelopes
// built here with a valid HMAC around the input's IV and ciphertext (first
// byte even), or around the input's payload encrypted with its fill (odd),
// so the AES and fill-strip code runs on any blocks. No input may read
// outside the envelope; a plaintext is never longer than its ciphertext,
// and an encrypted payload comes back as itself, give or take what of its
// end looks like fill.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PrinterLib/OrvandelSE/OVErr.h"
#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"
#include "snmp/OVSecureMessage.h"

namespace {

using Message = OVSecureMessage;
constexpr std::size_t kBlock = OVOpenSSLWrapper::kAesBlockLength;
const std::uint8_t kSecret[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

void MakeContext(OVSecureContext& ctx, const std::string& iv) {
    ctx.macKind = OVSecureContext::kMacHmacSha256;
    ctx.cipherKind = OVSecureContext::kCipherAes128Cbc;
    ctx.clientId = Message::DefaultClientId();
    ctx.iv = iv;
    ctx.SetKeys("password", kSecret, sizeof kSecret);
}

// Header and payload field, the MAC computed over the whole with its own
// bytes zero, as the printer sends them.
std::string Envelope(const OVSecureContext& ctx, const std::string& iv, const std::string& body) {
    const std::string zeroMac(OVOpenSSLWrapper::kHmacSha256Length, '\0');
    std::string envelope = Message::WriteTlv(Message::kByteStringTag, ctx.clientId);
    envelope += Message::WriteTlv(Message::kByteStringTag,
                                  std::string{static_cast<char>(ctx.macKind),
                                              static_cast<char>(ctx.cipherKind)});
    envelope += Message::WriteTlv(Message::kByteStringTag, zeroMac);
    const std::size_t macPos = envelope.size() - zeroMac.size();
    envelope += Message::WriteTlv(Message::kByteStringTag, iv);
    envelope += Message::WriteTlv(Message::kIntegerTag, std::string(1, '\0'));
    envelope += Message::WriteTlv(Message::kByteStringTag, body);
    std::uint8_t mac[OVOpenSSLWrapper::kHmacSha256Length];
    unsigned macLength = 0;
    if (OVOpenSSLWrapper::GetInstance().HmacSha256(
            reinterpret_cast<const std::uint8_t*>(envelope.data()),
            static_cast<int>(envelope.size()),
            reinterpret_cast<const std::uint8_t*>(ctx.macKey.data()),
            static_cast<int>(ctx.macKey.size()), mac, macLength) != OVErr::OK) {
        std::abort();
    }
    envelope.replace(macPos, sizeof mac, reinterpret_cast<const char*>(mac), sizeof mac);
    return envelope;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 + kBlock) return 0;
    const bool encrypt = (data[0] & 1) != 0;
    const std::string iv(reinterpret_cast<const char*>(data + 1), kBlock);
    const std::string rest(reinterpret_cast<const char*>(data + 1 + kBlock), size - 1 - kBlock);

    OVSecureContext sender;
    MakeContext(sender, iv);
    std::string body = rest;
    if (encrypt) {
        // Nothing to encrypt is refused, as the cipher refuses no blocks.
        const int rc = Message::EncryptPayload(rest, sender, body);
        if (rest.empty()) return 0;
        if (rc != OVErr::OK) std::abort();
    }
    const std::string envelope = Envelope(sender, iv, body);

    OVSecureContext receiver;
    MakeContext(receiver, std::string());
    std::string plaintext;
    OVReplyInfo info;
    const int rc = OVOpenSSLWrapper::GetInstance().Unprotect(envelope, plaintext, info, receiver);
    if (rc != OVErr::OK && !plaintext.empty()) std::abort();
    if (rc == OVErr::OK && plaintext.size() > body.size()) std::abort();
    if (encrypt) {
        if (rc != OVErr::OK) std::abort();  // the MAC and the blocks are sound
        // The printer's fill cannot be told from a payload whose own end
        // looks like fill: such an end is kept or cut, never more than a
        // block of it, and every byte given out is the payload's or fill.
        const std::size_t filled = OVOpenSSLWrapper::BlockLength(rest.size(), kBlock);
        const std::size_t shared = std::min(plaintext.size(), rest.size());
        if (plaintext.size() > filled || plaintext.size() + kBlock <= rest.size() ||
            plaintext.compare(0, shared, rest, 0, shared) != 0) {
            std::abort();
        }
    }
    return 0;
}
