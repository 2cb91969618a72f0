/*
 * Wraps libcrypto for key agreement, HMAC-SHA256 and AES-128, and adds plain block arithmetic. For
 * an agreement, GenerateKeyPair makes the key whose handle ComputeSharedSecret later takes
 * together with the peer's point. The four cipher methods go through RunCbc or RunCfb, which check
 * the arguments, to one shared pass in RunCipher. That pass adds no padding, so data for CBC must
 * first be brought to whole blocks, which BlockLength and FillBlock do and StripBlock undoes. The
 * one piece of shared state is the instance pointer, guarded by a mutex.
 */
#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Libcrypto's name for P-256. Key generation and the import of the peer's point both use it,
// because an agreement needs both keys on the same curve.
constexpr const char* kCurveName = "prime256v1";

std::mutex instanceMutex;
// Being local to the function, the pointer is constructed on the first call, whatever the order of
// static initialisation elsewhere. Callers hold instanceMutex while they use the returned
// reference.
std::unique_ptr<OVOpenSSLWrapper>& Instance() {
    static std::unique_ptr<OVOpenSSLWrapper> instance;
    return instance;
}

// These deleters give each libcrypto handle its matching free function, so every early return
// below releases what was made so far.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The peer's public point as a P-256 public key; null when it does not
// decode to a point on the curve.
Pkey PublicKeyFromPoint(const std::uint8_t* point, int length) {
    // The builder refers to the caller's point bytes until OSSL_PARAM_BLD_to_param copies them, so
    // point has to stay valid up to that call.
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> builder(OSSL_PARAM_BLD_new());
    if (!builder ||
        OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) !=
            1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point,
                                         static_cast<std::size_t>(length)) != 1) {
        return nullptr;
    }
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        return nullptr;
    }
    return Pkey(key);
}

// The upper bound on length is there because libcrypto takes it as an int. A key longer than 16
// bytes passes, and the cipher reads only its first 16; the IV must fit exactly.
bool CipherArgumentsUsable(const std::uint8_t* key, int keyLength, const std::uint8_t* in,
                           const std::uint8_t* out, std::size_t length, const std::uint8_t* iv,
                           int ivLength) {
    return key != nullptr && in != nullptr && out != nullptr && iv != nullptr && length > 0 &&
           length <= static_cast<std::size_t>(INT32_MAX) &&
           keyLength >= OVOpenSSLWrapper::kAesKeyLength &&
           ivLength == OVOpenSSLWrapper::kAesBlockLength;
}

// One pass of an AES-128 mode without padding. The IV is copied by
// libcrypto into its context, which EVP_CIPHER_CTX_free wipes.
int RunCipher(const EVP_CIPHER* cipher, bool encrypt, const std::uint8_t* key,
              const std::uint8_t* in, std::uint8_t* out, std::size_t length,
              const std::uint8_t* iv) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // Padding is turned off so that output and input have the same length. With it on, encrypting
    // 32 bytes in CBC would write 48 and run past the end of out.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        return OVErr::LibraryFailure;
    }
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, in, static_cast<int>(length)) != 1) {
        return OVErr::LibraryFailure;
    }
    int tail = 0;
    // With padding off there is nothing left to write, so tail stays 0; the call still has to
    // succeed for the pass to count as complete.
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &tail) != 1) return OVErr::LibraryFailure;
    return OVErr::OK;
}

int RunCbc(bool encrypt, const std::uint8_t* key, int keyLength, const std::uint8_t* in,
           std::uint8_t* out, std::size_t length, const std::uint8_t* iv, int ivLength) {
    // Partial blocks are refused before the cipher starts. Given 20 bytes, libcrypto would write
    // the first 16 and report the incomplete block only at the final call.
    if (!CipherArgumentsUsable(key, keyLength, in, out, length, iv, ivLength) ||
        length % OVOpenSSLWrapper::kAesBlockLength != 0) {
        return OVErr::InvalidArgument;
    }
    return RunCipher(EVP_aes_128_cbc(), encrypt, key, in, out, length, iv);
}

int RunCfb(bool encrypt, const std::uint8_t* key, int keyLength, const std::uint8_t* in,
           std::uint8_t* out, std::size_t length, const std::uint8_t* iv, int ivLength) {
    // CFB works as a stream, so there is no whole-block condition here: 20 bytes in give 20 bytes
    // out.
    if (!CipherArgumentsUsable(key, keyLength, in, out, length, iv, ivLength)) {
        return OVErr::InvalidArgument;
    }
    return RunCipher(EVP_aes_128_cfb128(), encrypt, key, in, out, length, iv);
}

}  // namespace

// The lock covers creating and reading the pointer, not the use of the returned reference, so no
// thread may still be using the wrapper when ReleaseInstance runs. The private constructor rules
// out std::make_unique, hence the plain new.
OVOpenSSLWrapper& OVOpenSSLWrapper::GetInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    std::unique_ptr<OVOpenSSLWrapper>& instance = Instance();
    if (!instance) instance.reset(new OVOpenSSLWrapper());
    return *instance;
}

void OVOpenSSLWrapper::ReleaseInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    Instance().reset();
}

// The out parameters are emptied first and filled only after the last step that can fail, so a
// failure hands the caller nothing to free.
int OVOpenSSLWrapper::GenerateKeyPair(std::uint8_t*& point, int& pointLength, EVP_PKEY*& key) {
    point = nullptr;
    pointLength = 0;
    key = nullptr;
    Pkey fresh(EVP_EC_gen(kCurveName));
    if (!fresh) return OVErr::LibraryFailure;
    std::size_t length = 0;
    // The first call, without a buffer, only asks for the size of the encoded point; the second
    // one below writes it.
    if (EVP_PKEY_get_octet_string_param(fresh.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0,
                                        &length) != 1 ||
        length == 0) {
        return OVErr::LibraryFailure;
    }
    auto* buffer = static_cast<std::uint8_t*>(OPENSSL_malloc(length));
    if (buffer == nullptr) return OVErr::LibraryFailure;
    std::size_t written = 0;
    if (EVP_PKEY_get_octet_string_param(fresh.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, buffer,
                                        length, &written) != 1 ||
        written == 0) {
        OPENSSL_free(buffer);
        return OVErr::LibraryFailure;
    }
    point = buffer;
    pointLength = static_cast<int>(written);
    // Ownership passes to the caller here; until this line the unique_ptr frees the key on each
    // failure path.
    key = fresh.release();
    return OVErr::OK;
}

// Unlike GenerateKeyPair, this leaves secret and secretLength as they were on failure, so a caller
// that frees them regardless must empty them beforehand.
int OVOpenSSLWrapper::ComputeSharedSecret(const std::uint8_t* peerPoint, int peerLength,
                                          EVP_PKEY* key, std::uint8_t*& secret, int& secretLength) {
    if (peerPoint == nullptr || peerLength < 1 || key == nullptr) return OVErr::InvalidArgument;
    Pkey peer = PublicKeyFromPoint(peerPoint, peerLength);
    if (!peer) return OVErr::LibraryFailure;
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    std::size_t length = 0;
    // Setting the peer also checks that its point lies on the curve.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_derive_set_peer_ex(ctx.get(), peer.get(), 1) != 1 ||
        EVP_PKEY_derive(ctx.get(), nullptr, &length) != 1 || length == 0) {
        return OVErr::LibraryFailure;
    }
    auto* buffer = static_cast<std::uint8_t*>(OPENSSL_malloc(length));
    if (buffer == nullptr) return OVErr::LibraryFailure;
    // The size query gives the room needed, and this call sets length to the bytes really written.
    // On failure the buffer is wiped as well as freed, since it may already hold part of the
    // secret.
    if (EVP_PKEY_derive(ctx.get(), buffer, &length) != 1 || length == 0) {
        OPENSSL_clear_free(buffer, length);
        return OVErr::LibraryFailure;
    }
    secret = buffer;
    secretLength = static_cast<int>(length);
    return OVErr::OK;
}

int OVOpenSSLWrapper::HmacSha256(const std::uint8_t* data, int dataLength, const std::uint8_t* key,
                                 int keyLength, std::uint8_t* mac, unsigned& macLength) {
    // An empty key or empty data still needs a non-null pointer. This early return leaves
    // macLength unchanged.
    if (data == nullptr || key == nullptr || mac == nullptr || dataLength < 0 || keyLength < 0) {
        return OVErr::InvalidArgument;
    }
    std::size_t written = 0;
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key,
                  static_cast<std::size_t>(keyLength), data, static_cast<std::size_t>(dataLength),
                  mac, kHmacSha256Length, &written) == nullptr ||
        written != static_cast<std::size_t>(kHmacSha256Length)) {
        macLength = 0;
        return OVErr::LibraryFailure;
    }
    macLength = static_cast<unsigned>(written);
    return OVErr::OK;
}

int OVOpenSSLWrapper::EncryptCbc(const std::uint8_t* key, int keyLength, const std::uint8_t* in,
                                 std::uint8_t* out, std::size_t length, const std::uint8_t* iv,
                                 int ivLength) {
    return RunCbc(true, key, keyLength, in, out, length, iv, ivLength);
}

int OVOpenSSLWrapper::DecryptCbc(const std::uint8_t* key, int keyLength, const std::uint8_t* in,
                                 std::uint8_t* out, std::size_t length, const std::uint8_t* iv,
                                 int ivLength) {
    return RunCbc(false, key, keyLength, in, out, length, iv, ivLength);
}

int OVOpenSSLWrapper::EncryptCfb(const std::uint8_t* key, int keyLength, const std::uint8_t* in,
                                 std::uint8_t* out, std::size_t length, const std::uint8_t* iv,
                                 int ivLength) {
    return RunCfb(true, key, keyLength, in, out, length, iv, ivLength);
}

int OVOpenSSLWrapper::DecryptCfb(const std::uint8_t* key, int keyLength, const std::uint8_t* in,
                                 std::uint8_t* out, std::size_t length, const std::uint8_t* iv,
                                 int ivLength) {
    // The direction matters although CFB runs AES forwards both ways: the feedback is taken from
    // the ciphertext, which is the input here and the output in EncryptCfb.
    return RunCfb(false, key, keyLength, in, out, length, iv, ivLength);
}

std::size_t OVOpenSSLWrapper::BlockLength(std::size_t length, int block) {
    if (block < 1) return length;
    // With block 16, a length of 20 leaves 4 and becomes 32, while 32 and 0 stay as they are, so
    // whole blocks gain no extra one.
    const std::size_t rest = length % static_cast<std::size_t>(block);
    return rest == 0 ? length : length + (static_cast<std::size_t>(block) - rest);
}

int OVOpenSSLWrapper::FillBlock(const std::uint8_t* src, std::size_t srcLength, std::uint8_t* dst,
                                int dstLength) {
    if (src == nullptr || dst == nullptr || dstLength < 0 ||
        static_cast<std::size_t>(dstLength) < srcLength) {
        return OVErr::InvalidArgument;
    }
    // The data moves before the fill is written, and by memmove, because with overlapping buffers
    // the fill could otherwise overwrite source bytes not yet copied.
    if (srcLength > 0) std::memmove(dst, src, srcLength);
    const std::size_t fill = static_cast<std::size_t>(dstLength) - srcLength;
    // For 20 bytes in a 32-byte destination, twelve bytes of value 12 follow the data. Only the
    // low byte of the count is stored, so a fill of 300 would be written as 44.
    if (fill > 0) std::memset(dst + srcLength, static_cast<int>(fill & 0xFF), fill);
    return OVErr::OK;
}

std::size_t OVOpenSSLWrapper::StripBlock(const std::uint8_t* data, std::size_t length, int block) {
    if (data == nullptr || length == 0) return 0;
    const std::uint8_t c = data[length - 1];
    // Filling up to BlockLength adds at most block - 1 bytes, so a last byte of 0 or of block and
    // above cannot be a fill count, and the data is kept whole.
    if (c == 0 || c >= block) return length;
    std::size_t run = 0;
    while (run < length && data[length - 1 - run] == c) ++run;
    // With block 16, 32 bytes ending in twelve 12s give 20; eleven or thirteen of them leave 32. A
    // run equal to c also means length is at least c, so the subtraction cannot wrap.
    return run == c ? length - c : length;
}

void OVOpenSSLWrapper::FreeBuffer(std::uint8_t*& buffer, int& length) {
    // The wipe covers length bytes, so length must still be the one handed out with the buffer.
    // Emptying both afterwards makes a second call harmless.
    if (buffer != nullptr) OPENSSL_clear_free(buffer, length > 0 ? length : 0);
    buffer = nullptr;
    length = 0;
}

void OVOpenSSLWrapper::FreeKey(EVP_PKEY*& key) {
    // EVP_PKEY_free accepts null, so no check is needed, and nulling the handle makes a repeated
    // call do nothing.
    EVP_PKEY_free(key);
    key = nullptr;
}
