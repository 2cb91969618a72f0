/*
 * Keeps key bytes from lingering in memory by overwriting them before the strings holding them are
 * emptied.
 */
#include "snmp/OVSecureContext.h"

#include <openssl/crypto.h>

OVSecureContext::~OVSecureContext() { WipeKeys(); }

void OVSecureContext::SetKeys(const std::string& mac, const std::uint8_t* cipher,
                              int cipherLength) {
    WipeKeys();
    macKey = mac;
    if (cipher != nullptr && cipherLength > 0) {
        cipherKey.assign(reinterpret_cast<const char*>(cipher),
                         static_cast<std::size_t>(cipherLength));
    }
}

void OVSecureContext::WipeKeys() {
    WipeText(macKey);
    WipeText(cipherKey);
}

void WipeText(std::string& text) {
    // Comes before clear(), which sets the size to 0 and need not touch the bytes.
    if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
    text.clear();
}
