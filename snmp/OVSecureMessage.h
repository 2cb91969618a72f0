#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"
#include "snmp/OVReplyInfo.h"
#include "snmp/OVSecureContext.h"

// The secure envelope around an encoded SNMP PDU, in this order: client id,
// kinds (MAC kind, cipher kind), MAC, IV and status, each a field of its own
// type-length-value encoding, then the payload: as it is for cipher kind 0,
// or one field holding its AES-128-CBC ciphertext for cipher kind 3. An
// HMAC-SHA256 (MAC kind 2) covers the whole envelope with its own 32 bytes
// zeroed.
//
// The entry points are OVOpenSSLWrapper::Protect and Unprotect (defined with
// these steps in OVSecureMessage.cpp). Every step returns 0 or an OVErr code
// (PrinterLib/OrvandelSE/OVErr.h); its outputs mean nothing after a failure
// unless it says otherwise.
class OVSecureMessage {
public:
    static constexpr std::uint8_t kByteStringTag = 0x04;
    static constexpr std::uint8_t kIntegerTag = 0x02;
    static constexpr std::size_t kClientIdLength = 10;
    static constexpr std::size_t kKindsLength = 2;
    static constexpr std::size_t kIvLength = OVOpenSSLWrapper::kAesBlockLength;
    // The MAC field of a MAC kind the envelope does not support.
    static constexpr std::size_t kOtherMacLength = 12;

    OVSecureMessage() = delete;

    // 00 01 .. 09: what an envelope names as client while the context holds
    // no 10-byte id.
    static const std::string& DefaultClientId();

    // One field: the tag, the length (one byte below 128, else 0x80 + n and
    // the n bytes of the length, most significant first) and the value.
    static std::string WriteTlv(std::uint8_t tag, const std::string& value);
    // The field at pos: its value into value, pos moved past it, and with
    // wipe the value's bytes zeroed in data. The tag is not examined.
    // MalformedField when the field or its value reaches past the data,
    // IntegerTooLong for a length of more than 8 significant bytes; pos,
    // value and data are then unchanged.
    static int ReadTlv(std::string& data, int& pos, std::string& value, bool wipe);

    // Fields 1 to 5 for ctx into out. A client id of another length than 10
    // bytes is replaced in ctx by the default one; cipher kind 3 draws a new
    // ctx.iv. macPos is where the MAC field's value starts. Unsupported for
    // cipher kind 2, LibraryFailure when no random IV can be had.
    static int BuildHeader(OVSecureContext& ctx, std::string& out, std::size_t& macPos);
    // The payload as it travels (cipher kind 0), or filled to whole blocks
    // and encrypted under ctx's key and IV (cipher kind 3; InvalidArgument
    // for a key shorter than 16 bytes or an IV that is not 16). Unsupported
    // for any other cipher kind.
    static int EncryptPayload(const std::string& payload, const OVSecureContext& ctx,
                              std::string& body);
    // Appends body as it is (cipher kind 0) or as one byte-string field.
    static void AppendPayload(const OVSecureContext& ctx, const std::string& body,
                              std::string& out);
    // Reads fields 1 to 5 of a received envelope from pos, zeroing the MAC
    // field in copy, and leaves pos at the payload. VerifyFailed when the
    // client id (once ctx has one), the kinds or (MAC kind 2) the MAC do not
    // match ctx; MalformedField for a kinds field that is not 2 bytes or a
    // cipher kind 3 IV that is not 16. An empty ctx.clientId adopts the
    // received one; ctx.iv takes the received IV.
    static int ParseHeader(std::string& copy, int& pos, OVReplyInfo& info, OVSecureContext& ctx);
    // The plaintext from the payload at pos: as it is (cipher kind 0), or
    // decrypted and stripped of its fill (cipher kind 3: InvalidArgument for
    // a key shorter than 16 bytes, a ciphertext that is missing or not whole
    // blocks). Unsupported for any other cipher kind.
    static int DecryptPayload(std::string& copy, int pos, const OVSecureContext& ctx,
                              std::string& plaintext);
};

// Big-endian bytes to an integer. Empty bytes are 0. The unsigned form
// passes over leading zero bytes; the signed form takes bit 7 of the first
// byte as the sign and passes over leading sign-fill bytes but the last one
// before a byte of the other sign. IntegerTooLong, value unchanged, when
// more than 8 bytes remain.
int DecodeBigEndianInteger(const std::string& bytes, std::int64_t& value, bool signedForm);
// An integer to the fewest big-endian bytes; the signed form adds a 00 or
// FF byte where the first byte's bit 7 would tell the wrong sign.
// IntegerTooLong, bytes unchanged, when that needs more than 8 bytes.
int EncodeBigEndianInteger(std::int64_t value, std::string& bytes, bool signedForm);
