/*
 * Checks the envelope that carries an SNMP payload, from single fields and integers up to whole
 * messages with MAC and cipher. What Protect makes is read by a separate Python peer, and what the
 * peer makes goes to Unprotect, so an error common to both C++ directions would still show.
 * Prepare gives a context its mode, client id and keys, and Resigned renews the MAC of an edited
 * envelope. Many expectations rest on fixed offsets, valid for a 10-byte client id and a 32-byte
 * MAC: kinds at 14, MAC at 18, IV at 52, status field at 68, payload field at 71.
 */
#include "snmp/OVSecureMessage.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include "PrinterLib/OrvandelSE/OVErr.h"
#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"
#include "tests/common/CommandOutput.h"
#include "tests/printerio/pelok/SnmpCodec.h"

namespace {

using Text = std::string;

Text Hex(const Text& bytes) {
    return snmptest::Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

Text Unhex(const Text& hex) {
    const std::vector<std::uint8_t> bytes = snmptest::Unhex(hex);
    return Text(bytes.begin(), bytes.end());
}

// The printer's side of the envelope (tests/sim/secext_peer.py, an
// implementation of its own over python3-cryptography), run once per call.
Text PeerTool(const Text& arguments) {
    // The path must contain the 13 characters of snmp_codec.py, which are exchanged for the peer's
    // file name in the same directory. Without them rfind gives npos and replace throws
    // std::out_of_range.
    Text script = snmptest::CodecScript();
    script.replace(script.rfind("snmp_codec.py"), 13, "secext_peer.py");
    return testutil::CommandOutput("/usr/bin/python3 '" + script + "' " + arguments);
}

// The peer's reading of an envelope we made.
picojson::object PeerUnwrap(const Text& envelope, const Text& macKey, const Text& cipherKey) {
    picojson::value v;
    // The quotes keep an empty key as an argument of its own; unquoted, the shell would drop it
    // and the next word would be taken as the key.
    const Text err =
        picojson::parse(v, PeerTool("unwrap --mac-key '" + Hex(macKey) + "' --cipher-key '" +
                                    Hex(cipherKey) + "' " + Hex(envelope)));
    EXPECT_TRUE(err.empty() && v.is<picojson::object>()) << err;
    // Output that is no JSON object fails the test and yields an empty object, on which at()
    // throws, so count() has to come first where the reading may have failed.
    return v.is<picojson::object>() ? v.get<picojson::object>() : picojson::object{};
}

// An envelope as the printer sends it.
Text PeerWrap(const Text& payload, const Text& clientId, int mode, const Text& macKey,
              const Text& cipherKey, int status = 0) {
    // The client id stands unquoted and so must not be empty, while the keys and the payload may
    // be.
    return Unhex(PeerTool("wrap --client-id " + Hex(clientId) + " --mode " + std::to_string(mode) +
                          " --mac-key '" + Hex(macKey) + "' --cipher-key '" + Hex(cipherKey) +
                          "' --status " + std::to_string(status) + " '" + Hex(payload) + "'"));
}

// Its length of 10 matters: other lengths would move every offset used below.
const Text kClientId = "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a";
const Text kMacKey = "the printer's password";
// These 32 bytes are more than the 16 an AES-128 key has, so a test can pass a shorter prefix to
// get an unusable key.
const Text kCipherKey = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// One complete element of 5 bytes: tag a0, length 3, then the integer 5 as 02 01 05.
const Text kPdu = Unhex("a003020105");

// Mode 2 turns on MAC and cipher together, and every other value turns both off. In the envelope
// the pair reads 02 03 for mode 2 and 01 00 for mode 0, so "no MAC" is kind 1, not 0.
void SetMode(OVSecureContext& ctx, int mode) {
    ctx.macKind = mode == 2 ? OVSecureContext::kMacHmacSha256 : OVSecureContext::kMacNone;
    ctx.cipherKind = mode == 2 ? OVSecureContext::kCipherAes128Cbc : OVSecureContext::kCipherNone;
}

// The keys are set in mode 0 as well, so the plain envelope tests also show that having keys does
// not switch protection on.
void Prepare(OVSecureContext& ctx, int mode, const Text& clientId = kClientId) {
    SetMode(ctx, mode);
    ctx.clientId = clientId;
    ctx.SetKeys(kMacKey, reinterpret_cast<const std::uint8_t*>(kCipherKey.data()),
                static_cast<int>(kCipherKey.size()));
}

OVOpenSSLWrapper& Crypto() { return OVOpenSSLWrapper::GetInstance(); }

// Lengths up to 127 take one byte; from 128 on, a first byte of 80 plus the count of length bytes
// comes before them. 300 is 0x012c and needs two, giving 82 01 2c; 70000 is 0x011170 and needs
// three, giving 83 01 11 70.
TEST(OVSecureMessageTest, FieldLengthsTakeTheShortOrTheFewestLongForm) {
    struct Case {
        std::size_t size;
        const char* head;
    };
    for (const Case& c : {Case{0, "0400"}, Case{3, "0403"}, Case{127, "047f"}, Case{128, "048180"},
                          Case{200, "0481c8"}, Case{300, "0482012c"}, Case{70000, "0483011170"}}) {
        const Text value(c.size, 'v');
        const Text field = OVSecureMessage::WriteTlv(0x04, value);
        // Cutting the known value off the end leaves just the tag and length, whatever their size.
        EXPECT_EQ(Hex(field.substr(0, field.size() - c.size)), c.head) << c.size;
        EXPECT_EQ(field.substr(field.size() - c.size), value);
        // And it reads back.
        Text data = field;
        int pos = 0;
        Text read;
        ASSERT_EQ(OVSecureMessage::ReadTlv(data, pos, read, false), OVErr::OK) << c.size;
        EXPECT_EQ(read, value);
        // After a successful read pos stands just past the field, which lets a caller read the
        // next one straight away.
        EXPECT_EQ(pos, static_cast<int>(field.size()));
    }
}

// A refused read must leave pos, value and data as they were, even with wipe on. Nine significant
// length bytes do not fit 64 bits and give IntegerTooLong. Eight do fit, but 2^64 - 1 taken as a
// signed number is -1, which a plain "longer than what is left" check would let pass.
TEST(OVSecureMessageTest, FieldThatDoesNotFitItsDataIsRefused) {
    struct Case {
        const char* hex;
        int pos;
        int rc;
    };
    const Case cases[] = {
        {"", 0, OVErr::MalformedField},
        {"04", 0, OVErr::MalformedField},          // no length
        {"0403aabb", 0, OVErr::MalformedField},    // value cut short
        {"0482010000", 0, OVErr::MalformedField},  // long length past the data
        {"0483", 0, OVErr::MalformedField},        // its length bytes missing
        {"0489010000000000000000", 0, OVErr::IntegerTooLong},
        {"04897fffffffffffffffff", 0, OVErr::IntegerTooLong},
        {"0488ffffffffffffffff", 0, OVErr::MalformedField},  // 2^64 - 1
        {"0488800000000000000000", 0, OVErr::MalformedField},
        {"0400", 2, OVErr::MalformedField},  // nothing left at pos
        {"0400", -1, OVErr::MalformedField},
    };
    for (const Case& c : cases) {
        Text data = Unhex(c.hex);
        int pos = c.pos;
        Text value = "untouched";
        EXPECT_EQ(OVSecureMessage::ReadTlv(data, pos, value, true), c.rc) << c.hex;
        EXPECT_EQ(pos, c.pos) << c.hex;
        EXPECT_EQ(value, "untouched") << c.hex;
        EXPECT_EQ(Hex(data), c.hex) << c.hex;
    }
}

// The data holds 02 01 00, then 04 80, then 04 03 aa bb cc, then a stray 05. Reading starts at 3
// and goes to 5 and then to 10; the wiping read clears only bytes 7 to 9 and keeps the tag, the
// length and the neighbours.
TEST(OVSecureMessageTest, ReadingWithWipeZeroesTheValueInTheData) {
    Text data = Unhex("02010004800403aabbcc05");
    int pos = 3;
    Text value;
    ASSERT_EQ(OVSecureMessage::ReadTlv(data, pos, value, false), OVErr::OK);  // 04 80: length 0
    EXPECT_EQ(value, "");
    ASSERT_EQ(OVSecureMessage::ReadTlv(data, pos, value, true), OVErr::OK);
    EXPECT_EQ(Hex(value), "aabbcc");
    EXPECT_EQ(Hex(data), "0201000480040300000005");
    EXPECT_EQ(pos, 10);
}

// The same bytes differ by form: 80 is -128 signed and 128 unsigned. Leading bytes that only
// repeat the sign, or leading zeros, do not count towards the 8-byte limit, so nine bytes of ff
// are still -1, while 01 followed by eight zero bytes is 2^64 and too long. No bytes at all read
// as 0.
TEST(OVSecureMessageTest, BigEndianIntegers) {
    struct Case {
        const char* hex;
        bool signedForm;
        int rc;
        std::int64_t value;
    };
    const Case cases[] = {
        {"", true, OVErr::OK, 0},
        {"ff7f", true, OVErr::OK, -129},
        {"0080", true, OVErr::OK, 128},
        {"80", true, OVErr::OK, -128},
        {"ffff80", true, OVErr::OK, -128},
        {"000000", true, OVErr::OK, 0},
        {"65", true, OVErr::OK, 101},
        {"00c9", true, OVErr::OK, 201},
        {"000001", false, OVErr::OK, 1},
        {"80", false, OVErr::OK, 128},
        {"00000000000000000000ff", false, OVErr::OK, 255},
        {"ffffffffffffffffff", true, OVErr::OK, -1},  // sign fill passed over
        {"010000000000000000", true, OVErr::IntegerTooLong, 0},
        {"010000000000000000", false, OVErr::IntegerTooLong, 0},
        {"7fffffffffffffff", true, OVErr::OK, INT64_MAX},
        {"8000000000000000", true, OVErr::OK, INT64_MIN},
    };
    for (const Case& c : cases) {
        // 77 is a marker that no case expects, so it shows that a failed decode leaves the output
        // alone.
        std::int64_t value = 77;
        EXPECT_EQ(DecodeBigEndianInteger(Unhex(c.hex), value, c.signedForm), c.rc) << c.hex;
        EXPECT_EQ(value, c.rc == OVErr::OK ? c.value : 77) << c.hex;
    }
    struct Out {
        std::int64_t value;
        bool signedForm;
        const char* hex;
    };
    // The signed form uses the fewest bytes that keep the sign: 255 needs a leading 00, since ff
    // alone means -1, and -129 needs two bytes because one reaches only down to -128.
    for (const Out& o : {Out{255, true, "00ff"}, Out{-1, true, "ff"}, Out{256, true, "0100"},
                         Out{-256, true, "ff00"}, Out{-129, true, "ff7f"}, Out{0, true, "00"},
                         Out{255, false, "ff"}, Out{INT64_MIN, true, "8000000000000000"},
                         Out{INT64_MAX, true, "7fffffffffffffff"}}) {
        Text bytes;
        ASSERT_EQ(EncodeBigEndianInteger(o.value, bytes, o.signedForm), OVErr::OK) << o.value;
        EXPECT_EQ(Hex(bytes), o.hex) << o.value;
        std::int64_t back = 0;
        // The unsigned 255 is left out here because its single byte ff would come back as -1 from
        // a signed decode.
        if (o.signedForm) {
            ASSERT_EQ(DecodeBigEndianInteger(bytes, back, true), OVErr::OK);
            EXPECT_EQ(back, o.value);
        }
    }
}

// Without MAC and cipher those two fields stay in place with length 0, so the order of fields is
// the same in both modes, and the payload follows bare, with no octet string around it.
TEST(OVSecureMessageTest, PlainEnvelopeIsTheHeaderAndThePayloadByteForByte) {
    OVSecureContext ctx;
    Prepare(ctx, 0);
    Text out = "untouched";
    ASSERT_EQ(Crypto().Protect(kPdu, out, ctx), OVErr::OK);
    EXPECT_EQ(Hex(out), "040a" + Hex(kClientId) +
                            "04020100"  // kinds: no MAC, no cipher
                            "0400"      // MAC
                            "0400"      // IV
                            "020100"    // status
                            "a003020105");
}

// Both an empty id and one of 9 bytes are replaced by the fixed one, 00 to 09. It is also written
// back to the context, so that later messages and the check of replies use the same id.
TEST(OVSecureMessageTest, ContextWithoutAClientIdSendsAndKeepsTheFixedOne) {
    for (const Text& id : {Text(), Text("nine byte")}) {
        OVSecureContext ctx;
        Prepare(ctx, 0, id);
        Text out;
        ASSERT_EQ(Crypto().Protect(kPdu, out, ctx), OVErr::OK);
        EXPECT_EQ(Hex(out.substr(0, 12)), "040a00010203040506070809");
        EXPECT_EQ(ctx.clientId, OVSecureMessage::DefaultClientId());
    }
}

// The sizes lie on both sides of the 16-byte block limit, where a rounding error would show first.
TEST(OVSecureMessageTest, ProtectedEnvelopeIsVerifiedAndDecryptedByThePrinter) {
    for (std::size_t size : {1u, 5u, 15u, 16u, 17u, 32u, 200u}) {
        Text payload(size, '\0');
        for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<char>(i * 7 + 1);
        OVSecureContext ctx;
        Prepare(ctx, 2);
        Text out;
        ASSERT_EQ(Crypto().Protect(payload, out, ctx), OVErr::OK) << size;
        // 04 20 MAC, 04 10 IV, 02 01 00, then one field of whole blocks.
        EXPECT_EQ(Hex(out.substr(12, 4)), "04020203");
        EXPECT_EQ(Hex(out.substr(16, 2)), "0420");
        EXPECT_EQ(Hex(out.substr(50, 2)), "0410");
        // Protect leaves the IV it used in the context.
        EXPECT_EQ(out.substr(52, 16), ctx.iv);
        EXPECT_EQ(Hex(out.substr(68, 3)), "020100");
        // Rounds up to whole blocks: 1 and 16 give 16, 17 gives 32, 200 gives 208. A payload of
        // exactly 16 bytes gets no extra block, unlike with PKCS#7 padding.
        const std::size_t blocks = (size + 15) / 16 * 16;
        // The header of the last field grows with the ciphertext (04 10 for 16 bytes, 04 81 d0 for
        // 208), so the field is rebuilt from its value instead of being cut at a fixed offset.
        EXPECT_EQ(out.substr(71), OVSecureMessage::WriteTlv(0x04, out.substr(out.size() - blocks)))
            << size;

        const picojson::object peer = PeerUnwrap(out, kMacKey, kCipherKey);
        ASSERT_TRUE(peer.count("plaintext")) << picojson::value(peer).serialize();
        EXPECT_TRUE(peer.at("verified").get<bool>()) << size;
        EXPECT_EQ(peer.at("plaintext").to_str(), Hex(payload)) << size;
        EXPECT_EQ(peer.at("ciphertext").to_str().size(), 2 * blocks) << size;
        // Under another key the MAC does not hold.
        EXPECT_FALSE(PeerUnwrap(out, "another", kCipherKey).at("verified").get<bool>());
    }
}

// Payload, keys and context are the same both times. Under CBC a repeated IV would then give the
// same ciphertext, and an observer could tell that a request was repeated.
TEST(OVSecureMessageTest, EveryEnvelopeHasAFreshIv) {
    OVSecureContext ctx;
    Prepare(ctx, 2);
    Text first, second;
    ASSERT_EQ(Crypto().Protect(kPdu, first, ctx), OVErr::OK);
    ASSERT_EQ(Crypto().Protect(kPdu, second, ctx), OVErr::OK);
    EXPECT_NE(first.substr(52, 16), second.substr(52, 16));
    EXPECT_NE(first.substr(71), second.substr(71));
}

// The cipher kind and key are rejected before the output is touched, but an unknown MAC kind only
// after the envelope has been put together. A changed output is therefore no sign of success; only
// the return code is.
TEST(OVSecureMessageTest, ProtectRefusesWhatItCannotMake) {
    struct Case {
        const char* name;
        std::uint8_t macKind;
        std::uint8_t cipherKind;
        std::size_t keyLength;
        int rc;
        bool written;
    };
    const Case cases[] = {
        {"cipher kind 2", 2, 2, 32, OVErr::Unsupported, false},
        {"cipher kind 9", 1, 9, 32, OVErr::Unsupported, false},
        {"cipher key of 15 bytes", 2, 3, 15, OVErr::InvalidArgument, false},
        {"no cipher key", 2, 3, 0, OVErr::InvalidArgument, false},
        {"MAC kind 7", 7, 0, 32, OVErr::Unsupported, true},
    };
    for (const Case& c : cases) {
        OVSecureContext ctx;
        ctx.clientId = kClientId;
        ctx.macKind = c.macKind;
        ctx.cipherKind = c.cipherKind;
        // Only the first keyLength bytes of the key are handed over; 0 stands for a context
        // without a cipher key.
        ctx.SetKeys(kMacKey, reinterpret_cast<const std::uint8_t*>(kCipherKey.data()),
                    static_cast<int>(c.keyLength));
        Text out = "untouched";
        EXPECT_EQ(Crypto().Protect(kPdu, out, ctx), c.rc) << c.name;
        EXPECT_EQ(out != "untouched", c.written) << c.name;
        if (c.written) {
            // Its MAC field holds 12 zero bytes.
            EXPECT_EQ(Hex(out.substr(16, 14)), "040c000000000000000000000000") << c.name;
        }
    }
}

// Unprotect returns OK even when the printer reports an error, since the envelope itself is sound.
// Callers must look at info.status as well before they use the plaintext.
TEST(OVSecureMessageTest, EnvelopesOfThePrinterAreUnwrapped) {
    struct Case {
        int mode;
        int status;
        Text plaintext;
    };
    for (const Case& c : {Case{0, 0, kPdu}, Case{2, 0, kPdu}, Case{2, 0, Text(16, 'x')},
                          Case{0, 101, ""}, Case{2, 201, ""}, Case{0, -3, ""}}) {
        const Text envelope =
            PeerWrap(c.status ? "" : c.plaintext, kClientId, c.mode, kMacKey, kCipherKey, c.status);
        OVSecureContext ctx;
        Prepare(ctx, c.mode);
        Text plaintext = "untouched";
        OVReplyInfo info;
        ASSERT_EQ(Crypto().Unprotect(envelope, plaintext, info, ctx), OVErr::OK) << c.status;
        EXPECT_EQ(plaintext, c.plaintext);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.clientId, kClientId);
        EXPECT_EQ(info.macKind, ctx.macKind);
        EXPECT_EQ(info.cipherKind, ctx.cipherKind);
        if (c.mode == 2) {
            // The IV of the reply replaces the one in the context.
            EXPECT_EQ(ctx.iv, envelope.substr(52, 16));
        }
    }
}

TEST(OVSecureMessageTest, StatusOfARefusalIsASignedInteger) {
    struct Case {
        const char* field;
        std::int64_t status;
    };
    // 201 needs the two bytes 00 c9, because c9 alone has its top bit set and would read as -55.
    for (const Case& c : {Case{"020165", 101}, Case{"020200c9", 201}, Case{"0201ff", -1}}) {
        OVSecureContext ctx;
        Prepare(ctx, 0);
        const Text envelope =
            Unhex("040a" + Hex(kClientId) + "04020100" + "0400" + "0400" + c.field + "a003020105");
        Text plaintext = "untouched";
        OVReplyInfo info;
        ASSERT_EQ(Crypto().Unprotect(envelope, plaintext, info, ctx), OVErr::OK) << c.field;
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(plaintext, "");  // a refusal's payload is not given out
    }
}

// An empty id accepts whatever the first reply carries and keeps it. From then on a reply with
// another id is refused, and the refusal does not overwrite the stored one.
TEST(OVSecureMessageTest, FirstReplyGivesAnEmptyContextItsClientId) {
    OVSecureContext ctx;
    Prepare(ctx, 0, "");
    Text plaintext;
    OVReplyInfo info;
    ASSERT_EQ(Crypto().Unprotect(PeerWrap(kPdu, kClientId, 0, "", ""), plaintext, info, ctx),
              OVErr::OK);
    EXPECT_EQ(ctx.clientId, kClientId);
    const Text other = "\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2a";
    EXPECT_EQ(Crypto().Unprotect(PeerWrap(kPdu, other, 0, "", ""), plaintext, info, ctx),
              OVErr::VerifyFailed);
    EXPECT_EQ(ctx.clientId, kClientId);
}

// The envelope with its MAC (at the offset of a 10-byte client id) made
// again under kMacKey, so that only the change under test is wrong.
Text Resigned(Text envelope) {
    // 12 bytes of client id field, 4 of kinds field and 2 of MAC tag and length come before the
    // MAC.
    constexpr std::size_t kMacAt = 18;
    // The MAC covers the whole envelope, its own 32 bytes counted as zeros, so they must be
    // cleared before hashing.
    envelope.replace(kMacAt, 32, 32, '\0');
    std::uint8_t mac[32];
    unsigned length = 0;
    EXPECT_EQ(Crypto().HmacSha256(reinterpret_cast<const std::uint8_t*>(envelope.data()),
                                  static_cast<int>(envelope.size()),
                                  reinterpret_cast<const std::uint8_t*>(kMacKey.data()),
                                  static_cast<int>(kMacKey.size()), mac, length),
              OVErr::OK);
    envelope.replace(kMacAt, 32, reinterpret_cast<const char*>(mac), 32);
    return envelope;
}

// Damage is placed in one part at a time, so the return code tells which check caught it.
// Structure faults give MalformedField, mismatches of id, kinds or MAC give VerifyFailed, and an
// unusable cipher key gives InvalidArgument.
TEST(OVSecureMessageTest, EnvelopeThatDoesNotMatchTheContextIsRefused) {
    const Text good = PeerWrap(kPdu, kClientId, 2, kMacKey, kCipherKey);
    // Flips one bit: offset 2 is the first byte of the client id, 20 lies in the MAC and 60 in the
    // IV.
    auto flipped = [&](std::size_t at) {
        Text e = good;
        e[at] = static_cast<char>(e[at] ^ 0x01);
        return e;
    };
    // Field 2 (kinds, at offset 14) set to other values, one half at a time.
    auto withKinds = [](Text e, std::uint8_t macKind, std::uint8_t cipherKind) {
        e[14] = static_cast<char>(macKind);
        e[15] = static_cast<char>(cipherKind);
        return e;
    };
    const Text plain = PeerWrap(kPdu, kClientId, 0, "", "");
    // Field 2 (kinds) as a single byte: 04 01 02.
    const Text shortKinds = good.substr(0, 12) + Unhex("040102") + good.substr(16);
    // The IV field one byte short, under a MAC that holds.
    const Text shortIv =
        Resigned(good.substr(0, 50) + Unhex("040f") + good.substr(52, 15) + good.substr(68));
    struct Case {
        const char* name;
        Text envelope;
        int mode;
        Text cipherKey;
        int rc;
    };
    // The changed kinds are tried without any MAC and again under a valid one, so the refusal has
    // to come from comparing them with the context. Cutting at 40 ends the envelope inside the
    // MAC, which runs from 18 to 49.
    const Case cases[] = {
        {"another client", flipped(2), 2, kCipherKey, OVErr::VerifyFailed},
        {"other kinds", good, 0, kCipherKey, OVErr::VerifyFailed},
        {"other cipher kind, no MAC", withKinds(plain, 1, 3), 0, kCipherKey, OVErr::VerifyFailed},
        {"other MAC kind, no cipher", withKinds(plain, 2, 0), 0, kCipherKey, OVErr::VerifyFailed},
        {"other cipher kind, signed", Resigned(withKinds(good, 2, 0)), 2, kCipherKey,
         OVErr::VerifyFailed},
        {"other MAC kind, signed", Resigned(withKinds(good, 1, 3)), 2, kCipherKey,
         OVErr::VerifyFailed},
        {"MAC byte changed", flipped(20), 2, kCipherKey, OVErr::VerifyFailed},
        {"IV byte changed", flipped(60), 2, kCipherKey, OVErr::VerifyFailed},
        {"ciphertext byte changed", flipped(good.size() - 1), 2, kCipherKey, OVErr::VerifyFailed},
        {"kinds of one byte", shortKinds, 2, kCipherKey, OVErr::MalformedField},
        {"IV of 15 bytes", shortIv, 2, kCipherKey, OVErr::MalformedField},
        {"cut short", good.substr(0, 40), 2, kCipherKey, OVErr::MalformedField},
        {"cipher key of 15 bytes", good, 2, kCipherKey.substr(0, 15), OVErr::InvalidArgument},
        {"no cipher key", good, 2, "", OVErr::InvalidArgument},
    };
    for (const Case& c : cases) {
        OVSecureContext ctx;
        SetMode(ctx, c.mode);
        ctx.clientId = kClientId;
        ctx.SetKeys(kMacKey, reinterpret_cast<const std::uint8_t*>(c.cipherKey.data()),
                    static_cast<int>(c.cipherKey.size()));
        Text plaintext;
        OVReplyInfo info;
        EXPECT_EQ(Crypto().Unprotect(c.envelope, plaintext, info, ctx), c.rc) << c.name;
        // No failure may hand out plaintext, not even part of it.
        EXPECT_EQ(plaintext, "") << c.name;
    }
}

// 17 bytes are one block and one byte over. The MAC is valid, so the length check is what refuses
// them.
TEST(OVSecureMessageTest, CiphertextOfAPartialBlockIsRefused) {
    OVSecureContext ctx;
    Prepare(ctx, 2);
    const Text good = PeerWrap(kPdu, kClientId, 2, kMacKey, kCipherKey);
    const Text partial =
        Resigned(good.substr(0, 71) + OVSecureMessage::WriteTlv(0x04, Text(17, 'c')));
    Text plaintext;
    OVReplyInfo info;
    // The good envelope goes first, which proves the context works and fills plaintext; the empty
    // result further down then shows that the refusal cleared it.
    EXPECT_EQ(Crypto().Unprotect(good, plaintext, info, ctx), OVErr::OK);
    EXPECT_EQ(Crypto().Unprotect(partial, plaintext, info, ctx), OVErr::InvalidArgument);
    EXPECT_EQ(plaintext, "");
}

}  // namespace
