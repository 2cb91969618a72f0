/*
 * Compares the wrapper's HMAC, AES and key agreement with answers from a separate Python script,
 * and checks its argument checks, block filling and memory release. Inputs come from a seeded
 * generator, travel to the script as hex on a command line, and the printed answer is compared
 * with the wrapper's output. Buffers and keys that the wrapper allocates go back through its own
 * FreeBuffer and FreeKey, which two small owner types call in their destructors. The wrapper
 * object is shared by the tests and is released and made again by the last one.
 */
#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/CommandOutput.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Asks for the instance at each use instead of keeping a reference, which would dangle once a test
// has called ReleaseInstance.
OVOpenSSLWrapper& Wrapper() { return OVOpenSSLWrapper::GetInstance(); }

// The same seed gives the same bytes in each run, so a failure can be repeated. Each draw of the
// generator supplies one byte, its lowest.
Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

std::string Hex(const Bytes& b) {
    // An empty string would vanish from the command line and shift the arguments after it, so "-"
    // holds the place.
    if (b.empty()) return "-";
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t x : b) {
        text += digits[x >> 4];
        text += digits[x & 15];
    }
    return text;
}

Bytes Unhex(const std::string& text) {
    Bytes b;
    // Testing i + 1 keeps the loop from running on empty text and leaves out an odd digit at the
    // end.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        b.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return b;
}

// The answer of python3-cryptography for the same inputs.
std::string Reference(const std::string& command, const std::vector<Bytes>& args) {
    // The script is looked for beside this source file, so the path the compiler saw has to be
    // valid when the test runs.
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/')) + "/crypto_reference.py";
    // The path is quoted for the shell and may contain spaces. The arguments need no quotes, as
    // Hex yields only hex digits or "-".
    std::string line = "/usr/bin/python3 '" + path + "' " + command;
    for (const Bytes& a : args) line += " " + Hex(a);
    return testutil::CommandOutput(line);
}

TEST(OVOpenSSLWrapperTest, HmacSha256MatchesAnIndependentImplementation) {
    unsigned seed = 1;
    // SHA-256 works on 64-byte blocks, and HMAC pads a key up to that length but hashes a longer
    // one first, so 64 and 65 take different paths.
    for (std::size_t keyLength : {0, 1, 32, 64, 65, 254, 255}) {
        for (std::size_t dataLength : {0, 1, 97, 1000}) {
            const Bytes key = RandomBytes(keyLength, seed++);
            const Bytes data = RandomBytes(dataLength, seed++);
            std::uint8_t mac[OVOpenSSLWrapper::kHmacSha256Length];
            // Starts at a wrong value, so the check for 32 below proves that the call set it.
            unsigned macLength = 99;
            // The data pointer of an empty vector may be null, which the wrapper refuses, so empty
            // input is passed as a valid address with length 0.
            const std::uint8_t none = 0;
            ASSERT_EQ(Wrapper().HmacSha256(data.empty() ? &none : data.data(),
                                           static_cast<int>(data.size()),
                                           key.empty() ? &none : key.data(),
                                           static_cast<int>(key.size()), mac, macLength),
                      OVErr::OK);
            ASSERT_EQ(macLength, 32u);
            EXPECT_EQ(Hex(Bytes(mac, mac + 32)), Reference("hmac", {key, data}))
                << keyLength << " " << dataLength;
        }
    }
}

TEST(OVOpenSSLWrapperTest, HmacSha256RefusesMissingPointers) {
    const std::uint8_t data[4] = {1, 2, 3, 4};
    std::uint8_t mac[32];
    unsigned macLength = 7;
    EXPECT_EQ(Wrapper().HmacSha256(nullptr, 4, data, 4, mac, macLength), OVErr::InvalidArgument);
    EXPECT_EQ(Wrapper().HmacSha256(data, 4, nullptr, 4, mac, macLength), OVErr::InvalidArgument);
    EXPECT_EQ(Wrapper().HmacSha256(data, 4, data, 4, nullptr, macLength), OVErr::InvalidArgument);
    // The lengths are signed, so a negative one has to be refused before it can be taken for a
    // huge size.
    EXPECT_EQ(Wrapper().HmacSha256(data, -1, data, 4, mac, macLength), OVErr::InvalidArgument);
}

// The mode is also the command name given to the reference script.
struct CipherCase {
    const char* mode;
    std::size_t length;
    std::size_t keyLength;
};

TEST(OVOpenSSLWrapperTest, AesMatchesAnIndependentImplementationAndRoundTrips) {
    // Nothing is padded: the output is as long as the input. The CBC lengths are therefore
    // multiples of 16, while CFB takes any length, and 15, 16 and 17 test both sides of a block
    // edge. The cases with 32 key bytes must give the same result as their first 16.
    const CipherCase cases[] = {
        {"cbc", 16, 16}, {"cbc", 32, 32}, {"cbc", 1024, 16}, {"cfb", 1, 16},
        {"cfb", 15, 16}, {"cfb", 16, 32}, {"cfb", 17, 16},   {"cfb", 1000, 16},
    };
    unsigned seed = 100;
    for (const CipherCase& c : cases) {
        const bool cbc = std::strcmp(c.mode, "cbc") == 0;
        const Bytes key = RandomBytes(c.keyLength, seed++);
        const Bytes iv = RandomBytes(16, seed++);
        const Bytes plain = RandomBytes(c.length, seed++);
        // Decryption below needs the IV that encryption started from, so the call must not advance
        // the caller's copy.
        const Bytes ivBefore = iv;
        const int keyLength = static_cast<int>(key.size());

        Bytes cipher(plain.size());
        const int encrypted =
            cbc ? Wrapper().EncryptCbc(key.data(), keyLength, plain.data(), cipher.data(),
                                       plain.size(), iv.data(), 16)
                : Wrapper().EncryptCfb(key.data(), keyLength, plain.data(), cipher.data(),
                                       plain.size(), iv.data(), 16);
        ASSERT_EQ(encrypted, OVErr::OK) << c.mode << " " << c.length;
        // The key is its first 16 bytes.
        EXPECT_EQ(Hex(cipher), Reference(c.mode, {Bytes(key.begin(), key.begin() + 16), iv, plain}))
            << c.mode << " " << c.length;
        EXPECT_EQ(iv, ivBefore);

        Bytes inPlace = cipher;  // in and out the same buffer
        const int decrypted =
            cbc ? Wrapper().DecryptCbc(key.data(), keyLength, inPlace.data(), inPlace.data(),
                                       inPlace.size(), iv.data(), 16)
                : Wrapper().DecryptCfb(key.data(), keyLength, inPlace.data(), inPlace.data(),
                                       inPlace.size(), iv.data(), 16);
        ASSERT_EQ(decrypted, OVErr::OK);
        EXPECT_EQ(inPlace, plain) << c.mode << " " << c.length;
    }
}

TEST(OVOpenSSLWrapperTest, AesRefusesUnusableArgumentsAndWritesNothing) {
    // The short and long arrays really have the lengths passed with them, so that even a call that
    // failed to refuse them would stay inside the arrays.
    const Bytes key(16, 1), shortKey(15, 1), iv(16, 2), shortIv(15, 2), longIv(17, 2);
    const Bytes in(32, 3);
    struct Case {
        const char* name;
        const std::uint8_t* key;
        int keyLength;
        const std::uint8_t* in;
        // Only a flag, because the output buffer is made anew for each case in the loop.
        bool out;
        std::size_t length;
        const std::uint8_t* iv;
        int ivLength;
        bool cfbToo;
    };
    // Each row breaks one argument and leaves the rest valid. A key may be longer than 16 bytes,
    // but an IV has to be exactly 16, so 17 is refused. The partial block of 17 bytes is an error
    // for CBC alone, hence the false in its last field.
    const Case cases[] = {
        {"no key", nullptr, 16, in.data(), true, 16, iv.data(), 16, true},
        {"no input", key.data(), 16, nullptr, true, 16, iv.data(), 16, true},
        {"no output", key.data(), 16, in.data(), false, 16, iv.data(), 16, true},
        {"no iv", key.data(), 16, in.data(), true, 16, nullptr, 16, true},
        {"length 0", key.data(), 16, in.data(), true, 0, iv.data(), 16, true},
        {"short key", shortKey.data(), 15, in.data(), true, 16, iv.data(), 16, true},
        {"short iv", key.data(), 16, in.data(), true, 16, shortIv.data(), 15, true},
        {"long iv", key.data(), 16, in.data(), true, 16, longIv.data(), 17, true},
        {"partial block", key.data(), 16, in.data(), true, 17, iv.data(), 16, false},
    };
    for (const Case& c : cases) {
        // The fill value makes a stray write visible: after the refused calls the 32 bytes must
        // still be 0xEE.
        Bytes out(32, 0xEE);
        std::uint8_t* o = c.out ? out.data() : nullptr;
        EXPECT_EQ(Wrapper().EncryptCbc(c.key, c.keyLength, c.in, o, c.length, c.iv, c.ivLength),
                  OVErr::InvalidArgument)
            << c.name;
        EXPECT_EQ(Wrapper().DecryptCbc(c.key, c.keyLength, c.in, o, c.length, c.iv, c.ivLength),
                  OVErr::InvalidArgument)
            << c.name;
        if (c.cfbToo) {
            EXPECT_EQ(Wrapper().EncryptCfb(c.key, c.keyLength, c.in, o, c.length, c.iv, c.ivLength),
                      OVErr::InvalidArgument)
                << c.name;
            EXPECT_EQ(Wrapper().DecryptCfb(c.key, c.keyLength, c.in, o, c.length, c.iv, c.ivLength),
                      OVErr::InvalidArgument)
                << c.name;
        }
        EXPECT_EQ(out, Bytes(32, 0xEE)) << c.name;
    }
}

// Owns what GenerateKeyPair allocates, so the memory is freed even when a failed ASSERT leaves the
// test early. It must not be copied, since both copies would free the same pointers.
struct KeyPair {
    std::uint8_t* point = nullptr;
    int pointLength = 0;
    EVP_PKEY* key = nullptr;
    ~KeyPair() {
        OVOpenSSLWrapper::FreeBuffer(point, pointLength);
        OVOpenSSLWrapper::FreeKey(key);
    }
    Bytes Point() const { return Bytes(point, point + pointLength); }
};

// Owns a computed secret in the same way and under the same rule against copying.
struct Secret {
    std::uint8_t* bytes = nullptr;
    int length = 0;
    ~Secret() { OVOpenSSLWrapper::FreeBuffer(bytes, length); }
    Bytes Value() const { return Bytes(bytes, bytes + length); }
};

// Each side combines its own private key with the other's public point, and both must reach the
// same secret.
TEST(OVOpenSSLWrapperTest, KeyAgreementOnBothSides) {
    KeyPair a, b;
    ASSERT_EQ(Wrapper().GenerateKeyPair(a.point, a.pointLength, a.key), OVErr::OK);
    ASSERT_EQ(Wrapper().GenerateKeyPair(b.point, b.pointLength, b.key), OVErr::OK);
    // An uncompressed point is the mark 0x04 followed by two coordinates of 32 bytes: 1 + 32 + 32
    // = 65.
    ASSERT_EQ(a.pointLength, 65);
    EXPECT_EQ(a.point[0], 0x04);
    EXPECT_NE(a.Point(), b.Point());

    Secret ab, ba;
    ASSERT_EQ(Wrapper().ComputeSharedSecret(b.point, b.pointLength, a.key, ab.bytes, ab.length),
              OVErr::OK);
    ASSERT_EQ(Wrapper().ComputeSharedSecret(a.point, a.pointLength, b.key, ba.bytes, ba.length),
              OVErr::OK);
    EXPECT_EQ(ab.length, 32);
    EXPECT_EQ(ab.Value(), ba.Value());
}

TEST(OVOpenSSLWrapperTest, KeyAgreementMatchesAnIndependentImplementation) {
    KeyPair own;
    ASSERT_EQ(Wrapper().GenerateKeyPair(own.point, own.pointLength, own.key), OVErr::OK);
    // The script receives this side's point, makes a key pair of its own and prints its point and
    // the secret, separated by white space.
    std::istringstream answer(Reference("ecdh", {own.Point()}));
    std::string peerHex, secretHex;
    answer >> peerHex >> secretHex;
    const Bytes peer = Unhex(peerHex);
    // Stops here when the script gave no usable answer, before an empty point is handed to the
    // wrapper.
    ASSERT_EQ(peer.size(), 65u);

    Secret secret;
    ASSERT_EQ(Wrapper().ComputeSharedSecret(peer.data(), static_cast<int>(peer.size()), own.key,
                                            secret.bytes, secret.length),
              OVErr::OK);
    EXPECT_EQ(Hex(secret.Value()), secretHex);
}

TEST(OVOpenSSLWrapperTest, KeyAgreementRefusesPointsOffTheCurve) {
    KeyPair own, other;
    ASSERT_EQ(Wrapper().GenerateKeyPair(own.point, own.pointLength, own.key), OVErr::OK);
    ASSERT_EQ(Wrapper().GenerateKeyPair(other.point, other.pointLength, other.key), OVErr::OK);
    Bytes offCurve = other.Point();
    // Byte 64 is the last of the second coordinate. With the first one unchanged, the altered pair
    // no longer lies on the curve, though its length and leading mark are still right.
    offCurve[64] ^= 1;
    Bytes cut = other.Point();
    cut.pop_back();
    Bytes wrongForm = other.Point();
    wrongForm[0] = 0x05;
    const Bytes zeros(65, 0);
    for (const Bytes& point : {offCurve, cut, wrongForm, zeros}) {
        // Made anew for each point, so the null check below speaks for this call alone.
        Secret secret;
        EXPECT_EQ(Wrapper().ComputeSharedSecret(point.data(), static_cast<int>(point.size()),
                                                own.key, secret.bytes, secret.length),
                  OVErr::LibraryFailure);
        EXPECT_EQ(secret.bytes, nullptr);
    }
    // A null pointer, a zero length or a missing key is an InvalidArgument; a point with unusable
    // contents, as above, is a LibraryFailure.
    Secret secret;
    EXPECT_EQ(Wrapper().ComputeSharedSecret(nullptr, 65, own.key, secret.bytes, secret.length),
              OVErr::InvalidArgument);
    EXPECT_EQ(Wrapper().ComputeSharedSecret(other.point, 0, own.key, secret.bytes, secret.length),
              OVErr::InvalidArgument);
    EXPECT_EQ(Wrapper().ComputeSharedSecret(other.point, 65, nullptr, secret.bytes, secret.length),
              OVErr::InvalidArgument);
}

TEST(OVOpenSSLWrapperTest, BlockLengthFillAndStrip) {
    struct LengthCase {
        std::size_t length;
        std::size_t expected;
    };
    // Lengths are rounded up to the next multiple of the block, and exact multiples stay: 17 gives
    // 32, 16 gives 16 and 0 gives 0.
    for (const LengthCase& c : {LengthCase{0, 0}, {1, 16}, {16, 16}, {17, 32}, {31, 32}}) {
        EXPECT_EQ(OVOpenSSLWrapper::BlockLength(c.length, 16), c.expected) << c.length;
    }
    // With a block size of 0 there is nothing to round to, so the length comes back unchanged.
    EXPECT_EQ(OVOpenSSLWrapper::BlockLength(5, 0), 5u);

    Bytes filled(16, 0xEE);
    const Bytes src = RandomBytes(13, 7);
    // 16 - 13 leaves three bytes, and each is filled with the value 3, the number of bytes added.
    ASSERT_EQ(OVOpenSSLWrapper::FillBlock(src.data(), 13, filled.data(), 16), OVErr::OK);
    EXPECT_EQ(Bytes(filled.begin(), filled.begin() + 13), src);
    EXPECT_EQ(Bytes(filled.begin() + 13, filled.end()), Bytes(3, 3));
    // A full block gets no filling at all, not even an extra block, so its last byte is plain
    // data.
    const Bytes whole = RandomBytes(16, 8);
    Bytes copy(16, 0xEE);
    ASSERT_EQ(OVOpenSSLWrapper::FillBlock(whole.data(), 16, copy.data(), 16), OVErr::OK);
    EXPECT_EQ(copy, whole);
    // A destination smaller than the source is refused, not overrun.
    EXPECT_EQ(OVOpenSSLWrapper::FillBlock(whole.data(), 16, copy.data(), 15),
              OVErr::InvalidArgument);
    EXPECT_EQ(OVOpenSSLWrapper::FillBlock(nullptr, 0, copy.data(), 16), OVErr::InvalidArgument);

    struct StripCase {
        Bytes data;
        std::size_t expected;
    };
    // The result is the length that remains. In 9 3 3 3 the last byte names three filling bytes
    // and one byte stays, but four 3s are kept whole, as the run is longer than the value says. A
    // value of 0, or one asking for more bytes than there are, strips nothing.
    const StripCase strips[] = {
        {{9, 3, 3, 3}, 1}, {{3, 3, 3, 3}, 4}, {{9, 0x10}, 2}, {{9, 0}, 2},
        {{1}, 0},          {{9, 2, 2}, 1},    {{2}, 1},       {{9, 0x0F}, 2},
    };
    for (const StripCase& c : strips) {
        EXPECT_EQ(OVOpenSSLWrapper::StripBlock(c.data.data(), c.data.size(), 16), c.expected);
    }
    EXPECT_EQ(OVOpenSSLWrapper::StripBlock(nullptr, 4, 16), 0u);
    EXPECT_EQ(OVOpenSSLWrapper::StripBlock(whole.data(), 0, 16), 0u);
}

TEST(OVOpenSSLWrapperTest, FreeBufferEmptiesItsArguments) {
    KeyPair pair;
    ASSERT_EQ(Wrapper().GenerateKeyPair(pair.point, pair.pointLength, pair.key), OVErr::OK);
    // The arguments are taken by reference and set to null and 0, which is what lets the
    // destructor of KeyPair run over them again.
    OVOpenSSLWrapper::FreeBuffer(pair.point, pair.pointLength);
    OVOpenSSLWrapper::FreeKey(pair.key);
    EXPECT_EQ(pair.point, nullptr);
    EXPECT_EQ(pair.pointLength, 0);
    EXPECT_EQ(pair.key, nullptr);
    OVOpenSSLWrapper::FreeBuffer(pair.point, pair.pointLength);  // twice is harmless
}

TEST(OVOpenSSLWrapperTest, InstanceIsMadeOnFirstUseAndAgainAfterRelease) {
    OVOpenSSLWrapper& first = OVOpenSSLWrapper::GetInstance();
    EXPECT_EQ(&first, &OVOpenSSLWrapper::GetInstance());
    // From here on the reference named first is dangling. The new instance is tested by using it
    // and not by its address, which may happen to be the same as before.
    OVOpenSSLWrapper::ReleaseInstance();
    std::uint8_t mac[32];
    unsigned macLength = 0;
    const std::uint8_t data = 1;
    EXPECT_EQ(OVOpenSSLWrapper::GetInstance().HmacSha256(&data, 1, &data, 1, mac, macLength),
              OVErr::OK);
}

}  // namespace
