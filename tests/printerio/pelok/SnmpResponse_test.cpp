/*
 * Checks how SNMP responses are taken apart and matched to a request. Messages described in JSON
 * are encoded by pyasn1 before they reach the parser, so the parser is not measured against its
 * own idea of BER. Broken or unusual forms are written or altered byte by byte. Parsing and
 * matching are separate steps: a response with an error status still parses, and MatchSnmpResponse
 * then decides whether it is the answer, a refusal or meant for another request.
 */
#include "printerio/pelok/SnmpResponse.h"

#include <gtest/gtest.h>

#include <string>

#include "printerio/pelok/SnmpOid.h"
#include "tests/printerio/pelok/SnmpCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const char* const kStatusOid = "1.3.6.1.4.1.51797.1.2.2.1.1.1.4.1";

// The text in more is put inside the bindings array, so it must begin with a comma; nothing is
// escaped.
std::string OctetsJson(int id, const std::string& valueHex, int errorStatus = 0,
                       const std::string& more = "") {
    return "{\"requestId\":" + std::to_string(id) +
           ",\"errorStatus\":" + std::to_string(errorStatus) + ",\"bindings\":[{\"oid\":\"" +
           kStatusOid + "\",\"kind\":\"octets\",\"value\":\"" + valueHex + "\"}" + more + "]}";
}

Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return b;
}

// Responses made by pyasn1, with short and long length forms.
TEST(SnmpResponseTest, ReadsIndependentlyEncodedResponses) {
    // 127 is the longest length that fits one octet; 128 is sent as 81 80, 300 as 82 01 2C and 900
    // as 82 03 84. With 0 the value is present but empty.
    for (std::size_t n : {0u, 1u, 127u, 128u, 200u, 300u, 900u}) {
        SCOPED_TRACE(n);
        const Bytes value = Pattern(n);
        const Bytes message = snmptest::Encode(OctetsJson(77, snmptest::Hex(value)));
        ASSERT_FALSE(message.empty());
        SnmpResponse r;
        ASSERT_EQ(PIF_OK, ParseSnmpResponse(message.data(), message.size(), &r));
        EXPECT_EQ(77, r.requestId);
        EXPECT_EQ(0, r.errorStatus);
        EXPECT_EQ(1u, r.bindingCount);
        EXPECT_EQ(0x04, r.value.tag);
        ASSERT_EQ(n, r.value.length);
        EXPECT_EQ(value, Bytes(r.value.contents, r.value.contents + n));
        EXPECT_EQ(0x06, r.name.tag);
        // Encode gives the object's name without tag and length, the same part that contents
        // points at.
        EXPECT_EQ(SnmpObjects::StatusRecord().Encode(),
                  Bytes(r.name.contents, r.name.contents + r.name.length));
    }
}

TEST(SnmpResponseTest, FirstOfSeveralBindingsIsTheValue) {
    // The octets 414243 are ABC; the integer that follows must not replace them as the value.
    const Bytes message = snmptest::Encode(OctetsJson(
        3, "414243", 0, ",{\"oid\":\"1.3.6.1.2.1.1.1.0\",\"kind\":\"integer\",\"value\":-5}"));
    SnmpValue v;
    ASSERT_EQ(PIF_OK, ParseSnmpResponse(message.data(), message.size(), &v));
    EXPECT_EQ(3u, v.length);
    EXPECT_EQ('A', v.contents[0]);
}

TEST(SnmpResponseTest, IntegersAreSignExtended) {
    // version 0, "public", GetResponse {id, status, index, [{oid 1.3, INTEGER}]}
    struct Case {
        Bytes contents;
        std::int32_t expected;
    };
    // The top bit of the first octet is the sign: FF is -1, while 00 FF keeps 255 positive. FF FF
    // FE is longer than -2 needs and is still accepted, and no octets at all read as 0.
    const Case cases[] = {
        {{0xFF}, -1},  {{0x00, 0xFF}, 255},      {{0x80, 0x00}, -32768},
        {{0x7F}, 127}, {{0xFF, 0xFF, 0xFE}, -2}, {{0x7F, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF},
        {{}, 0},
    };
    for (const Case& c : cases) {
        Bytes value = {0x02, static_cast<std::uint8_t>(c.contents.size())};
        value.insert(value.end(), c.contents.begin(), c.contents.end());
        // The 3 counts the name 06 01 2B, where 2B is 43 = 40 * 1 + 3 for 1.3. For contents FF the
        // value has 3 bytes, the binding 8, the pdu 19 and the message 32 before its header.
        Bytes binding = {0x30, static_cast<std::uint8_t>(3 + value.size()), 0x06, 0x01, 0x2B};
        binding.insert(binding.end(), value.begin(), value.end());
        Bytes pdu = {0x02,
                     0x01,
                     0x09,
                     0x02,
                     0x01,
                     0x00,
                     0x02,
                     0x01,
                     0x00,
                     0x30,
                     static_cast<std::uint8_t>(binding.size())};
        pdu.insert(pdu.end(), binding.begin(), binding.end());
        Bytes message = {0x02,
                         0x01,
                         0x00,
                         0x04,
                         0x06,
                         'p',
                         'u',
                         'b',
                         'l',
                         'i',
                         'c',
                         0xA2,
                         static_cast<std::uint8_t>(pdu.size())};
        message.insert(message.end(), pdu.begin(), pdu.end());
        // The size is taken before the two header bytes go in, so it counts the contents only. The
        // longest case has 35, well within the one-octet form.
        message.insert(message.begin(), {0x30, static_cast<std::uint8_t>(message.size())});
        SnmpValue v;
        ASSERT_EQ(PIF_OK, ParseSnmpResponse(message.data(), message.size(), &v));
        EXPECT_EQ(0x02, v.tag);
        EXPECT_EQ(c.expected, v.integer) << snmptest::Hex(c.contents);
    }
}

TEST(SnmpResponseTest, MalformedResponsesFail) {
    const Bytes good = snmptest::Encode(OctetsJson(5, "0102030405"));
    ASSERT_FALSE(good.empty());
    SnmpResponse r;
    // Every truncation fails, never reading past the bytes given.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // A copy of exactly n bytes, so a read beyond the end leaves the allocation instead of
        // finding the rest of the good message.
        const Bytes cut(good.begin(), good.begin() + n);
        EXPECT_EQ(PIF_ERR_COMMUNICATION, ParseSnmpResponse(cut.data(), cut.size(), &r)) << n;
    }
    struct Case {
        const char* name;
        Bytes message;
        PIF_ERR expected;
    };
    // 81 F0 announces 240 bytes where 3 follow. In the last case the list is one byte long and
    // holds just the binding's tag; the length octet 00 is in the buffer but outside the list, so
    // an element must be bounded by its container and not by the buffer.
    const Case cases[] = {
        {"first length octet 0x85", {0x30, 0x85, 0, 0, 0, 0, 1, 0x02}, PIF_ERR_BER_LENGTH},
        {"length beyond the data", {0x30, 0x81, 0xF0, 0x02, 0x01, 0x00}, PIF_ERR_COMMUNICATION},
        {"version 1",
         snmptest::Encode("{\"requestId\":1,\"version\":1,\"bindings\":[{\"oid\":\"1.3\","
                          "\"kind\":\"null\"}]}"),
         PIF_ERR_COMMUNICATION},
        {"no binding", snmptest::Encode("{\"requestId\":1,\"bindings\":[]}"),
         PIF_ERR_COMMUNICATION},
        {"binding longer than its list",
         {0x30, 0x19, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA2,
          0x0C, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x01, 0x30, 0x00},
         PIF_ERR_COMMUNICATION},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ParseSnmpResponse(c.message.data(), c.message.size(), &r)) << c.name;
    }
    EXPECT_EQ(PIF_ERR_COMMUNICATION, ParseSnmpResponse(nullptr, 0, &r));
}

TEST(SnmpResponseTest, IndefiniteLengthOctetReadsAsEmpty) {
    Bytes message = snmptest::Encode(OctetsJson(5, ""));  // value 04 00 at the very end
    // Makes sure the last byte is the value's length before it is replaced.
    ASSERT_EQ(0x00, message.back());
    message.back() = 0x80;
    SnmpValue v;
    ASSERT_EQ(PIF_OK, ParseSnmpResponse(message.data(), message.size(), &v));
    EXPECT_EQ(0u, v.length);
}

// Only the answer to this request, for this object, with a value, is taken.
TEST(SnmpResponseTest, MatchTellsOursFromOthersAndRefusals) {
    const Bytes object = SnmpObjects::StatusRecord().Encode();
    struct Case {
        const char* name;
        std::string json;
        SnmpMatch expected;
    };
    const std::string other = "1.3.6.1.4.1.51797.1.2.2.1.1.1.5.1";
    // An empty octet string is still an answer, while an integer or NULL for the right object is a
    // refusal.
    const Case cases[] = {
        {"answer", OctetsJson(9, "0102"), SnmpMatch::Answer},
        {"empty answer", OctetsJson(9, ""), SnmpMatch::Answer},
        {"another id", OctetsJson(8, "0102"), SnmpMatch::NotOurs},
        {"another object",
         "{\"requestId\":9,\"bindings\":[{\"oid\":\"" + other +
             "\",\"kind\":\"octets\",\"value\":\"01\"}]}",
         SnmpMatch::NotOurs},
        {"noSuchName",
         std::string(
             "{\"requestId\":9,\"errorStatus\":2,\"errorIndex\":1,\"bindings\":[{\"oid\":\"") +
             kStatusOid + "\",\"kind\":\"null\"}]}",
         SnmpMatch::Refused},
        {"NULL value",
         std::string("{\"requestId\":9,\"bindings\":[{\"oid\":\"") + kStatusOid +
             "\",\"kind\":\"null\"}]}",
         SnmpMatch::Refused},
        {"noSuchObject",
         std::string("{\"requestId\":9,\"bindings\":[{\"oid\":\"") + kStatusOid +
             "\",\"kind\":\"noSuchObject\"}]}",
         SnmpMatch::Refused},
        {"integer value",
         std::string("{\"requestId\":9,\"bindings\":[{\"oid\":\"") + kStatusOid +
             "\",\"kind\":\"integer\",\"value\":4}]}",
         SnmpMatch::Refused},
    };
    for (const Case& c : cases) {
        const Bytes message = snmptest::Encode(c.json);
        SnmpResponse r;
        // Refusals parse too: PIF_OK says that the message is well formed, not that it holds a
        // usable value.
        ASSERT_EQ(PIF_OK, ParseSnmpResponse(message.data(), message.size(), &r)) << c.name;
        EXPECT_EQ(c.expected, MatchSnmpResponse(r, 9, object)) << c.name;
    }
}

TEST(SnmpResponseTest, RequestIdIsPeekedFromVersionOneAndTwoOnly) {
    std::int32_t id = 0;
    const Bytes v1 = snmptest::Encode(OctetsJson(42, "00"));
    EXPECT_TRUE(PeekSnmpRequestId(v1.data(), v1.size(), &id));
    EXPECT_EQ(42, id);
    // ParseSnmpResponse turns down version number 1, which is SNMPv2c, yet the id can be read from
    // it.
    const Bytes v2c = snmptest::Encode(
        "{\"requestId\":43,\"version\":1,\"bindings\":[{\"oid\":\"1.3\",\"kind\":\"null\"}]}");
    EXPECT_TRUE(PeekSnmpRequestId(v2c.data(), v2c.size(), &id));
    EXPECT_EQ(43, id);
    // An SNMPv3 message: version 3, then a header SEQUENCE.
    const Bytes v3 = {0x30, 0x0B, 0x02, 0x01, 0x03, 0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00};
    EXPECT_FALSE(PeekSnmpRequestId(v3.data(), v3.size(), &id));
    // Ten bytes end before the request id, so there is nothing to read.
    EXPECT_FALSE(PeekSnmpRequestId(v1.data(), 10, &id));
}

}  // namespace
