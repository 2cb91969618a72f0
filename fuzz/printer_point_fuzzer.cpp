// fuzz-links: PrinterLib_OrvandelSE
// The printer's public point at the end of the SecurityExt login: any bytes
// either agree a 32-byte secret with our key pair or are refused, and
// nothing is read outside them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PrinterLib/OrvandelSE/OVErr.h"
#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OVOpenSSLWrapper& crypto = OVOpenSSLWrapper::GetInstance();
    static EVP_PKEY* key = [&crypto] {
        std::uint8_t* point = nullptr;
        int pointLength = 0;
        EVP_PKEY* made = nullptr;
        if (crypto.GenerateKeyPair(point, pointLength, made) != OVErr::OK) std::abort();
        OVOpenSSLWrapper::FreeBuffer(point, pointLength);
        return made;
    }();
    // A copy of exactly the point's size, so that ASan sees any overrun.
    const std::vector<std::uint8_t> point(data, data + size);
    std::uint8_t* secret = nullptr;
    int secretLength = 0;
    const int rc = crypto.ComputeSharedSecret(point.empty() ? nullptr : point.data(),
                                              static_cast<int>(point.size()), key, secret,
                                              secretLength);
    if (rc == OVErr::OK && (secret == nullptr || secretLength != 32)) std::abort();
    if (rc != OVErr::OK && rc != OVErr::LibraryFailure && rc != OVErr::InvalidArgument) {
        std::abort();
    }
    OVOpenSSLWrapper::FreeBuffer(secret, secretLength);
    return 0;
}
