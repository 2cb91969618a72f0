#pragma once

#include <cstdint>
#include <string>

// What the secure envelope needs of one channel: the client id, the kinds of
// the next envelope, the IV of the last one sent or received, and the keys
// of the login. Owned by its channel and used by one thread at a time. Not
// copyable: the keys have one owner, which wipes them.
struct OVSecureContext {
    // MAC kinds.
    static constexpr std::uint8_t kMacNone = 1;
    static constexpr std::uint8_t kMacHmacSha256 = 2;
    // Cipher kinds.
    static constexpr std::uint8_t kCipherNone = 0;
    static constexpr std::uint8_t kCipherRefused = 2;
    static constexpr std::uint8_t kCipherAes128Cbc = 3;

    OVSecureContext() = default;
    OVSecureContext(const OVSecureContext&) = delete;
    OVSecureContext& operator=(const OVSecureContext&) = delete;
    // Wipes the keys.
    ~OVSecureContext();

    // Replaces the keys, wiping the old ones first.
    void SetKeys(const std::string& mac, const std::uint8_t* cipher, int cipherLength);
    // Overwrites both keys with zero bytes and empties them.
    void WipeKeys();

    std::string clientId;  // 10 bytes once made; adopted from the first reply while empty
    std::uint8_t macKind = 0;
    std::uint8_t cipherKind = 0;
    std::string iv;
    std::string macKey;     // the login's password
    std::string cipherKey;  // the login's shared secret; its first 16 bytes are the AES key
};

// Overwrites the text's bytes with zeros (in a way the compiler keeps) and
// empties it.
void WipeText(std::string& text);
