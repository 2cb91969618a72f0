/*
 * Wraps a payload in an envelope of tag-length-value fields and opens such envelopes again, with
 * optional HMAC-SHA256 and AES-128-CBC. Protect runs BuildHeader, EncryptPayload and AppendPayload
 * in that order, because the header step draws the IV that encryption reads from the context, and
 * then writes the MAC into the space left for it. Unprotect works on a copy: ParseHeader compares
 * the fields with the context and stores the received IV, and DecryptPayload continues from the
 * position it reached.
 */
#include "snmp/OVSecureMessage.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <climits>

#include "PrinterLib/OrvandelSE/OVErr.h"
#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"

namespace {

constexpr int kBlock = OVOpenSSLWrapper::kAesBlockLength;
constexpr std::size_t kHmacLength = OVOpenSSLWrapper::kHmacSha256Length;
// When set in the first length byte, the low seven bits give the number of length bytes that
// follow instead of the length itself.
constexpr std::size_t kLongLengthBit = 0x80;
constexpr std::size_t kMaxIntegerBytes = 8;

const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

std::uint8_t* Bytes(std::string& s) { return reinterpret_cast<std::uint8_t*>(&s[0]); }

// Zero bytes as long as the final MAC, so the envelope has its full size and offsets before the
// HMAC is computed.
std::string MacFieldValue(std::uint8_t macKind) {
    switch (macKind) {
        case OVSecureContext::kMacNone:
            return std::string();
        case OVSecureContext::kMacHmacSha256:
            return std::string(kHmacLength, '\0');
        default:
            return std::string(OVSecureMessage::kOtherMacLength, '\0');
    }
}

// The envelope's HMAC under the context's key into mac (kHmacLength bytes).
int EnvelopeMac(const std::string& envelope, const OVSecureContext& ctx, std::uint8_t* mac) {
    unsigned length = 0;
    return OVOpenSSLWrapper::GetInstance().HmacSha256(
        Bytes(envelope), static_cast<int>(envelope.size()), Bytes(ctx.macKey),
        static_cast<int>(ctx.macKey.size()), mac, length);
}

}  // namespace

const std::string& OVSecureMessage::DefaultClientId() {
    // The length is passed because the id begins with a zero byte, at which the plain char pointer
    // constructor would stop.
    static const std::string id("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", kClientIdLength);
    return id;
}

std::string OVSecureMessage::WriteTlv(std::uint8_t tag, const std::string& value) {
    std::string field(1, static_cast<char>(tag));
    const std::size_t n = value.size();
    if (n < kLongLengthBit) {
        field += static_cast<char>(n);
    } else {
        std::string digits;
        // Collects the length from its low byte upward, putting each in front. For n = 300 digits
        // becomes 2C, then 01 2C, and the field starts with the tag and 82 01 2C.
        for (std::size_t rest = n; rest != 0; rest >>= 8) {
            digits.insert(digits.begin(), static_cast<char>(rest & 0xFF));
        }
        field += static_cast<char>(kLongLengthBit + digits.size());
        field += digits;
    }
    return field + value;
}

// pos and value change only on success, when pos ends just behind the field.
int OVSecureMessage::ReadTlv(std::string& data, int& pos, std::string& value, bool wipe) {
    // The tag and the first length byte.
    if (pos < 0 || data.size() > INT_MAX || static_cast<std::size_t>(pos) + 2 > data.size()) {
        return OVErr::MalformedField;
    }
    std::size_t at = static_cast<std::size_t>(pos) + 1;
    const auto first = static_cast<std::uint8_t>(data[at++]);
    std::uint64_t length = first;
    if (first >= kLongLengthBit) {
        // For length bytes 81 C8, count is 1 and C8 decodes to 200; the signed form would make it
        // -56.
        const std::size_t count = first & (kLongLengthBit - 1);
        if (count > data.size() - at) return OVErr::MalformedField;
        std::int64_t decoded = 0;
        const int rc = DecodeBigEndianInteger(data.substr(at, count), decoded, false);
        if (rc != OVErr::OK) return rc;
        length = static_cast<std::uint64_t>(decoded);
        at += count;
    }
    // A decoded length of 2^63 or more passed through int64 as a negative number and is the same
    // large value again here, so it fails this test.
    if (length > data.size() - at) return OVErr::MalformedField;
    value = data.substr(at, static_cast<std::size_t>(length));
    // Replaces the value by as many zero bytes, so later offsets in data still hold.
    if (wipe) data.replace(at, value.size(), value.size(), '\0');
    pos = static_cast<int>(at + value.size());
    return OVErr::OK;
}

int OVSecureMessage::BuildHeader(OVSecureContext& ctx, std::string& out, std::size_t& macPos) {
    // Replaced in the context itself, so that ParseHeader compares the reply with the id that was
    // sent.
    if (ctx.clientId.size() != kClientIdLength) ctx.clientId = DefaultClientId();
    std::string header = WriteTlv(kByteStringTag, ctx.clientId);
    header += WriteTlv(kByteStringTag, std::string{static_cast<char>(ctx.macKind),
                                                   static_cast<char>(ctx.cipherKind)});
    const std::string mac = MacFieldValue(ctx.macKind);
    header += WriteTlv(kByteStringTag, mac);
    // The MAC value is the last thing in the header so far, so stepping back by its size gives its
    // first byte, behind the tag and length.
    macPos = header.size() - mac.size();
    if (ctx.cipherKind == OVSecureContext::kCipherRefused) return OVErr::Unsupported;
    std::string iv;
    if (ctx.cipherKind == OVSecureContext::kCipherAes128Cbc) {
        // CBC needs an unpredictable IV for each message under one key. It is kept in the context,
        // where EncryptPayload looks for it.
        iv.assign(kIvLength, '\0');
        if (RAND_bytes(Bytes(iv), static_cast<int>(iv.size())) != 1) return OVErr::LibraryFailure;
        ctx.iv = iv;
    }
    // Without a cipher the field is written with length 0, so ParseHeader finds the same five
    // fields either way.
    header += WriteTlv(kByteStringTag, iv);
    header += WriteTlv(kIntegerTag, std::string(1, '\0'));
    out = header;
    return OVErr::OK;
}

int OVSecureMessage::EncryptPayload(const std::string& payload, const OVSecureContext& ctx,
                                    std::string& body) {
    if (ctx.cipherKind == OVSecureContext::kCipherNone) {
        body = payload;
        return OVErr::OK;
    }
    if (ctx.cipherKind != OVSecureContext::kCipherAes128Cbc) return OVErr::Unsupported;
    const std::size_t n = OVOpenSSLWrapper::BlockLength(payload.size(), kBlock);
    // The wrapper is given the length as an int below.
    if (n > INT_MAX) return OVErr::InvalidArgument;
    std::string blocks(n, '\0');
    int rc = OVOpenSSLWrapper::FillBlock(Bytes(payload), payload.size(), Bytes(blocks),
                                         static_cast<int>(n));
    if (rc == OVErr::OK) {
        // Source and target are the same buffer, so the ciphertext replaces the plaintext copy.
        rc = OVOpenSSLWrapper::GetInstance().EncryptCbc(
            Bytes(ctx.cipherKey), static_cast<int>(ctx.cipherKey.size()), Bytes(blocks),
            Bytes(blocks), n, Bytes(ctx.iv), static_cast<int>(ctx.iv.size()));
    }
    if (rc != OVErr::OK) {
        // After a failure blocks may still hold payload bytes.
        WipeText(blocks);
        return rc;
    }
    body = blocks;
    return OVErr::OK;
}

void OVSecureMessage::AppendPayload(const OVSecureContext& ctx, const std::string& body,
                                    std::string& out) {
    // An unencrypted payload is added bare and runs to the end of the envelope, which is how
    // DecryptPayload takes it; ciphertext gets a field of its own.
    out += ctx.cipherKind == OVSecureContext::kCipherNone ? body : WriteTlv(kByteStringTag, body);
}

// Reads the fields in the order BuildHeader writes them. On failure info keeps what was stored
// before the failing step.
int OVSecureMessage::ParseHeader(std::string& copy, int& pos, OVReplyInfo& info,
                                 OVSecureContext& ctx) {
    std::string value;
    int rc = ReadTlv(copy, pos, value, false);
    if (rc != OVErr::OK) return rc;
    if (ctx.clientId.empty()) {
        ctx.clientId = value;
    } else if (value != ctx.clientId) {
        return OVErr::VerifyFailed;
    }
    info.clientId = value;

    if ((rc = ReadTlv(copy, pos, value, false)) != OVErr::OK) return rc;
    // Kinds of another length cannot be compared with the context's.
    if (value.size() != kKindsLength) return OVErr::MalformedField;
    info.macKind = static_cast<std::uint8_t>(value[0]);
    info.cipherKind = static_cast<std::uint8_t>(value[1]);
    if (info.macKind != ctx.macKind || info.cipherKind != ctx.cipherKind) {
        return OVErr::VerifyFailed;
    }

    std::string mac;
    // Zeroes the MAC in copy, because Protect computes the HMAC while those bytes are still zero;
    // with the received MAC in place the digests would differ.
    if ((rc = ReadTlv(copy, pos, mac, true)) != OVErr::OK) return rc;
    if (ctx.macKind == OVSecureContext::kMacHmacSha256) {
        std::uint8_t expected[kHmacLength];
        if ((rc = EnvelopeMac(copy, ctx, expected)) != OVErr::OK) return rc;
        // The size is tested first because CRYPTO_memcmp reads kHmacLength bytes from mac. Its
        // running time does not depend on where the bytes differ.
        if (mac.size() != kHmacLength || CRYPTO_memcmp(expected, mac.data(), kHmacLength) != 0) {
            return OVErr::VerifyFailed;
        }
    }

    if ((rc = ReadTlv(copy, pos, value, false)) != OVErr::OK) return rc;
    if (ctx.cipherKind == OVSecureContext::kCipherAes128Cbc && value.size() != kIvLength) {
        return OVErr::MalformedField;
    }
    ctx.iv = value;

    if ((rc = ReadTlv(copy, pos, value, false)) != OVErr::OK) return rc;
    // Signed form: a single byte FF is status -1, and an empty field is 0.
    return DecodeBigEndianInteger(value, info.status, true);
}

int OVSecureMessage::DecryptPayload(std::string& copy, int pos, const OVSecureContext& ctx,
                                    std::string& plaintext) {
    if (ctx.cipherKind == OVSecureContext::kCipherNone) {
        plaintext = copy.substr(static_cast<std::size_t>(pos));
        return OVErr::OK;
    }
    if (ctx.cipherKind != OVSecureContext::kCipherAes128Cbc) return OVErr::Unsupported;
    std::string text;
    // A field that cannot be read becomes an empty text, so the caller gets the outcome of
    // decrypting zero bytes rather than ReadTlv's code.
    if (ReadTlv(copy, pos, text, false) != OVErr::OK) text.clear();
    const int rc = OVOpenSSLWrapper::GetInstance().DecryptCbc(
        Bytes(ctx.cipherKey), static_cast<int>(ctx.cipherKey.size()), Bytes(text), Bytes(text),
        text.size(), Bytes(ctx.iv), static_cast<int>(ctx.iv.size()));
    if (rc != OVErr::OK) return rc;
    text.resize(OVOpenSSLWrapper::StripBlock(Bytes(text), text.size(), kBlock));
    plaintext = text;
    // The caller has its own copy by now; this one would otherwise leave plaintext in freed
    // memory.
    WipeText(text);
    return OVErr::OK;
}

int OVOpenSSLWrapper::Protect(const std::string& payload, std::string& out, OVSecureContext& ctx) {
    std::string envelope;
    std::size_t macPos = 0;
    int rc = OVSecureMessage::BuildHeader(ctx, envelope, macPos);
    if (rc != OVErr::OK) return rc;
    std::string body;
    if ((rc = OVSecureMessage::EncryptPayload(payload, ctx, body)) != OVErr::OK) return rc;
    OVSecureMessage::AppendPayload(ctx, body, envelope);
    if (ctx.macKind == OVSecureContext::kMacHmacSha256) {
        std::uint8_t mac[kHmacLength];
        // Covers the whole envelope, payload included, so it has to follow AppendPayload.
        if ((rc = EnvelopeMac(envelope, ctx, mac)) != OVErr::OK) return rc;
        envelope.replace(macPos, kHmacLength, reinterpret_cast<const char*>(mac), kHmacLength);
    } else if (ctx.macKind != OVSecureContext::kMacNone) {
        rc = OVErr::Unsupported;  // the envelope is still given out
    }
    // Reached only after the steps above succeeded; their error returns leave out unchanged.
    out = envelope;
    return rc;
}

int OVOpenSSLWrapper::Unprotect(const std::string& envelope, std::string& plaintext,
                                OVReplyInfo& info, OVSecureContext& ctx) {
    // Cleared first, so a failure in ParseHeader or a non-zero status leaves no earlier text with
    // the caller.
    plaintext.clear();
    std::string copy = envelope;
    int pos = 0;
    const int rc = OVSecureMessage::ParseHeader(copy, pos, info, ctx);
    if (rc != OVErr::OK) return rc;
    // A refusal carries no payload; the caller acts on the status.
    if (info.status != 0) return OVErr::OK;
    return OVSecureMessage::DecryptPayload(copy, pos, ctx, plaintext);
}

int DecodeBigEndianInteger(const std::string& bytes, std::int64_t& value, bool signedForm) {
    const std::size_t n = bytes.size();
    if (n == 0) {
        value = 0;
        return OVErr::OK;
    }
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::size_t i = 0;
    std::uint64_t v = 0;
    if (!signedForm) {
        while (i < n && byte(i) == 0) ++i;
    } else {
        const bool negative = (byte(0) & 0x80) != 0;
        // A fill byte is dropped only when the next byte has the same sign bit. 00 80 keeps its 00
        // and gives 128; FF 80 drops the FF, starts from all ones and gives -128.
        const std::uint8_t fill = negative ? 0xFF : 0x00;
        while (i + 1 < n && byte(i) == fill && ((byte(i + 1) & 0x80) != 0) == negative) ++i;
        if (negative) v = ~std::uint64_t{0};
    }
    // Counts only the bytes left after skipping, so nine bytes with a redundant leading one are
    // accepted.
    if (n - i > kMaxIntegerBytes) return OVErr::IntegerTooLong;
    for (; i < n; ++i) v = (v << 8) | byte(i);
    // An unsigned value of 2^63 or more turns negative here with its bits kept; ReadTlv casts it
    // back.
    value = static_cast<std::int64_t>(v);
    return OVErr::OK;
}

int EncodeBigEndianInteger(std::int64_t value, std::string& bytes, bool signedForm) {
    std::string out;
    std::int64_t rest = value;
    // Moves low bytes to the front of out until the rest fits the last step: 300 gives 2C and rest
    // 1, so the result is 01 2C.
    while (rest < -256 || rest > 255) {
        out.insert(out.begin(), static_cast<char>(rest & 0xFF));
        // Complementing before and after avoids right-shifting a negative number, which was
        // implementation-defined before C++20. For -257, ~rest is 256, the shift gives 1 and the
        // result is -2, so the bytes are FE FF.
        rest = rest < 0 ? ~(~rest >> 8) : rest >> 8;
    }
    const auto first = static_cast<std::uint8_t>(rest & 0xFF);
    out.insert(out.begin(), static_cast<char>(first));
    // A reader of the signed form takes the top bit as the sign, so 128 becomes 00 80 and, below,
    // -129 becomes FF 7F.
    if (signedForm && value >= 0 && (first & 0x80) != 0) out.insert(out.begin(), '\0');
    if (signedForm && value < 0 && (first & 0x80) == 0) {
        out.insert(out.begin(), static_cast<char>(0xFF));
    }
    if (out.size() > kMaxIntegerBytes) return OVErr::IntegerTooLong;
    bytes = out;
    return OVErr::OK;
}
