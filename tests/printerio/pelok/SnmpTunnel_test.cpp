/*
 * Checks both directions of a tunnel that carries printer commands inside SNMP messages: building
 * a request whose object identifier holds the command bytes, and picking the printer's answer out
 * of a reply. Requests from BuildSnmpCommandRequest are decoded with the snmptest codec and
 * compared field by field, while replies are encoded by that codec and handed to
 * ParseSnmpCommandReply. Both functions return 1 for success and 0 for nothing done, and on 0 the
 * output buffer has to keep its old content.
 */
#include "printerio/pelok/SnmpTunnel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/printerio/pelok/SnmpCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const std::string kD4Prefix = "1.3.6.1.4.1.51797.1.2.2.44.1.1.2.1";
const std::string kRemotePrefix = "1.3.6.1.4.1.51797.1.2.2.40.1.1.2";

std::string Dotted(const std::string& prefix, const Bytes& bytes) {
    std::string text = prefix;
    for (std::uint8_t b : bytes) text += "." + std::to_string(b);
    return text;
}

// Builds a request and expects success. It uses EXPECT_EQ because the ASSERT macros of GoogleTest
// work only in functions returning void.
Bytes TunnelRequest(SnmpTunnel form, const Bytes& command) {
    Bytes out;
    EXPECT_EQ(1, BuildSnmpCommandRequest(form, command.data(), command.size(), out));
    return out;
}

// The printer's answer to a D4 tunnel request: its object echoed, and an
// OCTET STRING whose first byte is the printer's leading byte.
Bytes D4Answer(const Bytes& command, const Bytes& value, int id = 1) {
    // The value is sent as given, so callers must put the leading byte in it themselves.
    return snmptest::Encode("{\"requestId\":" + std::to_string(id) + ",\"bindings\":[{\"oid\":\"" +
                            Dotted(kD4Prefix, command) + "\",\"kind\":\"octets\",\"value\":\"" +
                            snmptest::Hex(value) + "\"}]}");
}

const Bytes kDeviceIdCommand = {'d', 'i', 0x01, 0x00, 0x01};

TEST(SnmpTunnelTest, D4RequestCarriesOneArcPerByte) {
    const Bytes request = TunnelRequest(SnmpTunnel::D4Command, kDeviceIdCommand);
    picojson::object d = snmptest::Decode(request);
    ASSERT_EQ(0u, d.count("error")) << d["error"].to_str();
    EXPECT_EQ(0, d["pdu"].get<double>());
    EXPECT_EQ("public", d["community"].get<std::string>());
    EXPECT_EQ(SnmpCommandRequestId(request), d["requestId"].get<double>());
    const picojson::array& b = d["bindings"].get<picojson::array>();
    ASSERT_EQ(1u, b.size());
    EXPECT_EQ("1.3.6.1.4.1.51797.1.2.2.44.1.1.2.1.100.105.1.0.1",
              b[0].get("oid").get<std::string>());
    EXPECT_EQ("null", b[0].get("kind").get<std::string>());
}

TEST(SnmpTunnelTest, HighBytesTakeTwoOctets) {
    // Object identifier arcs are written in base 128 with the top bit marking continuation. 0x7F
    // fits in one octet, but 0xC8 is 200 = 1 * 128 + 72 and becomes 0x81 0x48.
    EXPECT_EQ((Bytes{0x7F, 0x81, 0x00, 0x81, 0x48, 0x81, 0x7F}),
              EncodeTunnelBytes(Bytes{0x7F, 0x80, 0xC8, 0xFF}.data(), 4));
    const Bytes request = TunnelRequest(SnmpTunnel::D4Command, {0xC8});
    // The request ends with the last arc, here 200, followed by the two octets of the ASN.1 NULL
    // value.
    const Bytes tail(request.end() - 4, request.end());
    EXPECT_EQ((Bytes{0x81, 0x48, 0x05, 0x00}), tail);
    picojson::object d = snmptest::Decode(request);
    EXPECT_EQ(kD4Prefix + ".200",
              d["bindings"].get<picojson::array>()[0].get("oid").get<std::string>());
}

TEST(SnmpTunnelTest, RemoteBlockIsPrefixedWithItsLength) {
    for (std::size_t n : {2u, 300u}) {  // 300 bytes need long-form lengths
        Bytes block(n);
        for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<std::uint8_t>(i + 0x70);
        const Bytes request = TunnelRequest(SnmpTunnel::RemoteBlock, block);
        picojson::object d = snmptest::Decode(request);
        ASSERT_EQ(0u, d.count("error")) << d["error"].to_str();
        // The first arc counts what follows it: the 0x08, two length bytes and the block. For n =
        // 300 that is 303, or 47 in one byte, and the length bytes are 1 and 44. For n = 2 the
        // header is 5, 8, 0, 2.
        Bytes expected = {static_cast<std::uint8_t>((n + 3) % 256), 0x08,
                          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
        expected.insert(expected.end(), block.begin(), block.end());
        EXPECT_EQ(Dotted(kRemotePrefix, expected),
                  d["bindings"].get<picojson::array>()[0].get("oid").get<std::string>());
    }
}

TEST(SnmpTunnelTest, EveryRequestHasAFreshId) {
    std::set<int> seen;
    // No id is negative, so the first comparison with previous passes.
    int previous = -1;
    for (int i = 0; i < 300; ++i) {
        const int id = SnmpCommandRequestId(TunnelRequest(SnmpTunnel::D4Command, kDeviceIdCommand));
        EXPECT_GE(id, 1);
        EXPECT_LE(id, 126);
        EXPECT_NE(previous, id);
        previous = id;
        seen.insert(id);
    }
    // All ids lie in 1 to 126, so 126 different ones mean that the whole range was used within 300
    // requests.
    EXPECT_EQ(126u, seen.size());
}

TEST(SnmpTunnelTest, NullBytesBuildNothing) {
    // Content put in beforehand shows that a refused build neither clears nor extends the buffer.
    Bytes out = {9, 9};
    EXPECT_EQ(0, BuildSnmpCommandRequest(SnmpTunnel::D4Command, nullptr, 0, out));
    EXPECT_EQ((Bytes{9, 9}), out);
}

// The answer skips the first content byte of the value: the printer's
// leading byte. With a long value the length has two octets.
TEST(SnmpTunnelTest, D4AnswerIsTheValueAfterTheLeadingByte) {
    // The sizes cross the BER length forms: 2 and 40 fit in one octet, 200 is written 81 C8 and
    // 400 is written 82 01 90.
    for (std::size_t n : {2u, 40u, 200u, 400u}) {
        Bytes value(n);
        value[0] = 0x00;  // the printer's leading byte
        for (std::size_t i = 1; i < n; ++i) value[i] = static_cast<std::uint8_t>('A' + i % 26);
        const Bytes reply = D4Answer(kDeviceIdCommand, value);
        // The old byte must be gone afterwards, since a successful parse replaces the content and
        // does not append to it.
        Bytes out = {0xEE};
        ASSERT_EQ(1,
                  ParseSnmpCommandReply(SnmpTunnel::D4Command, kDeviceIdCommand.data(),
                                        kDeviceIdCommand.size(), reply.data(), reply.size(), out))
            << n;
        EXPECT_EQ(Bytes(value.begin() + 1, value.end()), out) << n;
    }
}

TEST(SnmpTunnelTest, D4ReplyWithoutAnAnswerGivesNone) {
    const Bytes value = {0x00, 'o', 'k'};
    const std::string oid = Dotted(kD4Prefix, kDeviceIdCommand);
    struct Case {
        const char* name;
        Bytes reply;
        std::size_t count;  // 0: all of it
    };
    const Bytes answer = D4Answer(kDeviceIdCommand, value);
    // Each case lacks something different: the matching object, a string value, any byte after the
    // leading one, or the value itself. In the last case the value is the final 3 bytes of the
    // message, so a count 3 shorter leaves its length field pointing past the received bytes.
    const Case cases[] = {
        {"another command echoed", D4Answer({'v', 'i', 0x01, 0x00, 0x01}, value), 0},
        {"noSuchName",
         snmptest::Encode("{\"requestId\":1,\"errorStatus\":2,\"errorIndex\":1,\"bindings\":[{"
                          "\"oid\":\"" +
                          oid + "\",\"kind\":\"null\"}]}"),
         0},
        {"value of the leading byte only", D4Answer(kDeviceIdCommand, {0x00}), 0},
        {"received count ends before the value", answer, answer.size() - 3},
    };
    for (const Case& c : cases) {
        Bytes out = {0xEE};
        const std::size_t count = c.count ? c.count : c.reply.size();
        EXPECT_EQ(0, ParseSnmpCommandReply(SnmpTunnel::D4Command, kDeviceIdCommand.data(),
                                           kDeviceIdCommand.size(), c.reply.data(), count, out))
            << c.name;
        EXPECT_EQ(Bytes{0xEE}, out) << c.name;
    }
    // Without a command there is no object to compare with, and without a reply there is nothing
    // to read.
    Bytes out;
    EXPECT_EQ(0, ParseSnmpCommandReply(SnmpTunnel::D4Command, nullptr, 0, answer.data(),
                                       answer.size(), out));
    EXPECT_EQ(0, ParseSnmpCommandReply(SnmpTunnel::D4Command, kDeviceIdCommand.data(), 5, nullptr,
                                       0, out));
}

TEST(SnmpTunnelTest, RemoteBlockAnswerRunsFromTheMarker) {
    const std::string answer = "@BDC PS\r\nJX:OK;";
    Bytes value = {0x00};
    value.insert(value.end(), answer.begin(), answer.end());
    // The object ends in the block header alone: the answer has 15 characters, and 15 + 3 gives
    // the first arc, 18. No command is passed to the parser, so the answer is found by its text.
    const Bytes reply = snmptest::Encode(
        "{\"requestId\":2,\"bindings\":[{\"oid\":\"" + kRemotePrefix +
        ".18.8.0.15\",\"kind\":\"octets\",\"value\":\"" + snmptest::Hex(value) + "\"}]}");
    Bytes out;
    ASSERT_EQ(1, ParseSnmpCommandReply(SnmpTunnel::RemoteBlock, nullptr, 0, reply.data(),
                                       reply.size(), out));
    EXPECT_EQ(answer, std::string(out.begin(), out.end()));

    // The marker must lie within the bytes received.
    out = {0xEE};
    // The answer is the end of the message, so this count stops after its first four characters,
    // "@BDC", which are not enough to be accepted.
    EXPECT_EQ(0, ParseSnmpCommandReply(SnmpTunnel::RemoteBlock, nullptr, 0, reply.data(),
                                       reply.size() - answer.size() + 4, out));
    EXPECT_EQ(Bytes{0xEE}, out);
}

// No "OK" is made up for a reply that holds no answer.
TEST(SnmpTunnelTest, RemoteBlockReplyWithoutMarkerGivesNone) {
    // The value is the leading byte and a single 'A', so it is a well-formed string that contains
    // no marker.
    const Bytes reply =
        snmptest::Encode("{\"requestId\":2,\"bindings\":[{\"oid\":\"" + kRemotePrefix +
                         ".3.8.0.0\",\"kind\":\"octets\",\"value\":\"0041\"}]}");
    Bytes out = {0xEE};
    EXPECT_EQ(0, ParseSnmpCommandReply(SnmpTunnel::RemoteBlock, nullptr, 0, reply.data(),
                                       reply.size(), out));
    EXPECT_EQ(Bytes{0xEE}, out);
}

}  // namespace
