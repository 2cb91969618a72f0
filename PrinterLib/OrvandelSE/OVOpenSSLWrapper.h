#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <openssl/evp.h>

#include "PrinterLib/OrvandelSE/OVErr.h"

struct OVSecureContext;
struct OVReplyInfo;

// The cryptographic primitives of the secured SNMP channel over libcrypto:
// a P-256 key pair and its Diffie-Hellman agreement, HMAC-SHA256, AES-128 in
// CBC and CFB-128 mode, and the block fill of the secure envelope.
//
// Every operation returns 0 or an OVErr code; out parameters mean something
// only on success. Nothing throws or logs. The wrapper keeps no state between
// calls; every random byte comes from RAND_bytes.
//
// Buffers the wrapper allocates for its caller (a public point, a shared
// secret) come from the libcrypto allocator and are released with
// FreeBuffer, which wipes them first; a key pair is released with FreeKey.
class OVOpenSSLWrapper {
public:
    static constexpr int kAesKeyLength = 16;
    static constexpr int kAesBlockLength = 16;
    static constexpr int kHmacSha256Length = 32;
    // Uncompressed P-256 point: 04, X, Y.
    static constexpr int kPointLength = 65;

    OVOpenSSLWrapper(const OVOpenSSLWrapper&) = delete;
    OVOpenSSLWrapper& operator=(const OVOpenSSLWrapper&) = delete;
    virtual ~OVOpenSSLWrapper() = default;

    // The process-wide instance, made on first use. The reference is valid
    // until ReleaseInstance.
    static OVOpenSSLWrapper& GetInstance();
    // Destroys the instance; the next GetInstance makes a new one.
    static void ReleaseInstance();

    // A new P-256 key pair, and its public point in uncompressed form
    // (kPointLength bytes). On failure (LibraryFailure) point, pointLength
    // and key are left empty.
    int GenerateKeyPair(std::uint8_t*& point, int& pointLength, EVP_PKEY*& key);
    // The Diffie-Hellman secret of key and the peer's point: the
    // x-coordinate of the shared point, 32 bytes, no key
    // derivation. A point that does not decode or is not on the curve is
    // LibraryFailure; a missing pointer or peerLength < 1 InvalidArgument.
    int ComputeSharedSecret(const std::uint8_t* peerPoint, int peerLength, EVP_PKEY* key,
                            std::uint8_t*& secret, int& secretLength);
    // HMAC-SHA256 of data under key (an empty key is allowed).
    // REQUIRES: mac holds kHmacSha256Length bytes. On success macLength is
    // kHmacSha256Length; on LibraryFailure it is 0.
    int HmacSha256(const std::uint8_t* data, int dataLength, const std::uint8_t* key, int keyLength,
                   std::uint8_t* mac, unsigned& macLength);

    // AES-128 with the first kAesKeyLength bytes of key. The IV is copied,
    // so the caller's is never changed; in and out may be the same buffer
    // and hold length bytes each. InvalidArgument for a missing pointer, a
    // length of 0, a key shorter than kAesKeyLength or an IV that is not
    // kAesBlockLength bytes; the CBC forms also refuse a length that is not
    // a whole number of blocks. Nothing is written on failure.
    int EncryptCbc(const std::uint8_t* key, int keyLength, const std::uint8_t* in,
                   std::uint8_t* out, std::size_t length, const std::uint8_t* iv, int ivLength);
    int DecryptCbc(const std::uint8_t* key, int keyLength, const std::uint8_t* in,
                   std::uint8_t* out, std::size_t length, const std::uint8_t* iv, int ivLength);
    int EncryptCfb(const std::uint8_t* key, int keyLength, const std::uint8_t* in,
                   std::uint8_t* out, std::size_t length, const std::uint8_t* iv, int ivLength);
    int DecryptCfb(const std::uint8_t* key, int keyLength, const std::uint8_t* in,
                   std::uint8_t* out, std::size_t length, const std::uint8_t* iv, int ivLength);

    // length raised to the next multiple of block (block < 1: unchanged).
    static std::size_t BlockLength(std::size_t length, int block);
    // Copies src to dst and fills the k = dstLength - srcLength bytes behind
    // it with the value k. src and dst may overlap. InvalidArgument for a
    // missing pointer or dstLength < srcLength.
    static int FillBlock(const std::uint8_t* src, std::size_t srcLength, std::uint8_t* dst,
                         int dstLength);
    // length without the fill bytes: the last byte c, when 0 < c < block and
    // exactly c bytes of value c end the data, is dropped c times.
    static std::size_t StripBlock(const std::uint8_t* data, std::size_t length, int block);

    // Wipes and frees a buffer from GenerateKeyPair or ComputeSharedSecret
    // and empties buffer and length. A null buffer is fine.
    static void FreeBuffer(std::uint8_t*& buffer, int& length);
    // Frees a key pair (libcrypto wipes its private part) and nulls key.
    static void FreeKey(EVP_PKEY*& key);

    // ---- Secure message envelope (snmp/OVSecureMessage.cpp, in library snmp) ----
    // The envelope around payload for ctx's kinds and keys into out (see
    // snmp/OVSecureMessage.h). Unsupported for a cipher kind other than 0
    // and 3 (out not written) and for a MAC kind other than 1 and 2 (out
    // written all the same); InvalidArgument for cipher kind 3 without a
    // 16-byte key.
    int Protect(const std::string& payload, std::string& out, OVSecureContext& ctx);
    // Checks a received envelope against ctx and gives its payload in
    // plaintext (left empty when the envelope's status is not 0) and what it
    // says about itself in info. VerifyFailed when its client id, kinds or
    // MAC do not match; MalformedField or IntegerTooLong when it does not
    // parse; InvalidArgument for cipher kind 3 without a 16-byte key or
    // whole blocks.
    int Unprotect(const std::string& envelope, std::string& plaintext, OVReplyInfo& info,
                  OVSecureContext& ctx);

private:
    OVOpenSSLWrapper() = default;
};
