/*
 * Drops one login's key material: the key pair, point and secret go back through OVOpenSSLWrapper,
 * and the fixed buffers are overwritten with OPENSSL_cleanse, which the compiler does not drop as
 * a dead store.
 */
#include "snmp/SecurityExtLoginState.h"

#include <openssl/crypto.h>

#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"

void SecurityExtLoginState::Release() {
    OVOpenSSLWrapper::FreeKey(ownKey);
    OVOpenSSLWrapper::FreeBuffer(ownPoint, ownPointLength);
    OVOpenSSLWrapper::FreeBuffer(secret, secretLength);
    OPENSSL_cleanse(nonce.data(), nonce.size());
    nonceLength = 0;
    OPENSSL_cleanse(printerPoint.data(), printerPoint.size());
    OPENSSL_cleanse(proof.data(), proof.size());
    proofLength = 0;
}
