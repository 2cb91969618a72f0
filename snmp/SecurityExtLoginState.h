#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>

#include "snmp/SecurityExtWire.h"

// The key material of one SecurityExt login: the printer's nonce, this
// client's P-256 key pair and public point, the agreed secret, the printer's
// point and the proof sent. Owns what it holds; Release wipes and frees it,
// and so does the destructor. Not copyable.
class SecurityExtLoginState {
public:
    SecurityExtLoginState() = default;
    SecurityExtLoginState(const SecurityExtLoginState&) = delete;
    SecurityExtLoginState& operator=(const SecurityExtLoginState&) = delete;
    ~SecurityExtLoginState() { Release(); }

    // Frees the key pair, wipes and frees the point and the secret, and
    // zeroes the fixed buffers: the state of a channel that never logged in.
    void Release();

    // The received nonce, zero-filled behind nonceLength.
    std::array<std::uint8_t, SecurityExtWire::Login::kNonceBuffer> nonce{};
    int nonceLength = 0;
    EVP_PKEY* ownKey = nullptr;
    std::uint8_t* ownPoint = nullptr;  // from the libcrypto allocator
    int ownPointLength = 0;
    std::uint8_t* secret = nullptr;  // from the libcrypto allocator
    int secretLength = 0;
    std::array<std::uint8_t, SecurityExtWire::Login::kPointLength> printerPoint{};
    std::array<std::uint8_t, SecurityExtWire::Login::kMacLength> proof{};
    unsigned proofLength = 0;
};
