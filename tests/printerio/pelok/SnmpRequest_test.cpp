/*
 * Checks SNMP request messages in three ways: against literal bytes, through the independent
 * pyasn1 decoder, and by the error code returned. Build wraps the successful call, so a test sees
 * just the bytes written. The failure tests call BuildSnmpRequest directly, because they look at
 * the reported length or the code.
 */
#include "printerio/pelok/SnmpRequest.h"

#include <gtest/gtest.h>

#include "tests/printerio/pelok/SnmpCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Build(SnmpRequestKind kind, std::uint8_t id) {
    // 1024 bytes is more than the tested templates need; the buffer is then cut to the reported
    // length, so size() is the message length.
    Bytes buffer(1024);
    std::size_t length = 0;
    EXPECT_EQ(PIF_OK, BuildSnmpRequest(kind, buffer.data(), buffer.size(), &length, id));
    buffer.resize(length);
    return buffer;
}

TEST(SnmpRequestTest, MacAddressTemplateIsTheFixedMessage) {
    // 0x28 announces 40 bytes after the first two, 42 in all; the id 0x2A is the byte at index 17.
    const Bytes expected = {0x30, 0x28, 0x02, 0x01, 0x00, 0x04, 0x06, 0x70, 0x75, 0x62, 0x6C,
                            0x69, 0x63, 0xA0, 0x1B, 0x02, 0x01, 0x2A, 0x02, 0x01, 0x00, 0x02,
                            0x01, 0x00, 0x30, 0x10, 0x30, 0x0E, 0x06, 0x0A, 0x2B, 0x06, 0x01,
                            0x02, 0x01, 0x02, 0x02, 0x01, 0x06, 0x01, 0x05, 0x00};
    EXPECT_EQ(expected, Build(SnmpRequestKind::MacAddress, 0x2A));
}

// The independent decoder reads each template as the GetRequest for its
// object, with the request id at its fixed offset.
TEST(SnmpRequestTest, TemplatesDecodeAsTheirGetRequests) {
    struct Case {
        SnmpRequestKind kind;
        const char* oid;
    };
    const Case cases[] = {
        {SnmpRequestKind::MacAddress, "1.3.6.1.2.1.2.2.1.6.1"},
        {SnmpRequestKind::DeviceId, "1.3.6.1.4.1.51797.1.2.2.1.1.1.1.1"},
        {SnmpRequestKind::Status, "1.3.6.1.4.1.51797.1.2.2.1.1.1.4.1"},
        {SnmpRequestKind::Identity, "1.3.6.1.4.1.51797.1.2.2.1.1.1.5.1"},
    };
    for (const Case& c : cases) {
        // Both ids are below 128, so each fits a one-byte INTEGER without turning negative.
        for (std::uint8_t id : {1, 126}) {
            SCOPED_TRACE(c.oid);
            const Bytes message = Build(c.kind, id);
            EXPECT_EQ(id, message[kTemplateRequestIdOffset]);
            picojson::object d = snmptest::Decode(message);
            ASSERT_EQ(0u, d.count("error")) << d["error"].to_str();
            EXPECT_EQ(0, d["version"].get<double>());
            EXPECT_EQ("public", d["community"].get<std::string>());
            EXPECT_EQ(0, d["pdu"].get<double>());
            EXPECT_EQ(id, d["requestId"].get<double>());
            EXPECT_EQ(0, d["errorStatus"].get<double>());
            EXPECT_EQ(0, d["errorIndex"].get<double>());
            const picojson::array& b = d["bindings"].get<picojson::array>();
            ASSERT_EQ(1u, b.size());
            EXPECT_EQ(c.oid, b[0].get("oid").get<std::string>());
            EXPECT_EQ("null", b[0].get("kind").get<std::string>());
            // All lengths short: the message is 2 + its content length.
            EXPECT_EQ(message.size(), 2u + message[1]);
        }
    }
}

TEST(SnmpRequestTest, SmallBufferGetsTheLengthNeeded) {
    // One byte less than the 42 the message takes, so an off-by-one in the size check would show.
    Bytes buffer(41);
    std::size_t length = 0;
    EXPECT_EQ(PIF_ERR_BUFFER, BuildSnmpRequest(SnmpRequestKind::MacAddress, buffer.data(),
                                               buffer.size(), &length, 1));
    EXPECT_EQ(42u, length);
    const std::size_t statusLength = Build(SnmpRequestKind::Status, 1).size();
    // A null buffer of size 0 works as a question for the length needed.
    EXPECT_EQ(PIF_ERR_BUFFER, BuildSnmpRequest(SnmpRequestKind::Status, nullptr, 0, &length, 1));
    EXPECT_EQ(statusLength, length);
}

TEST(SnmpRequestTest, KindsWithoutTemplateAreRefused) {
    Bytes buffer(1024);
    std::size_t length = 0;
    // The buffer is large enough, so the refusal comes from the kind alone. The cast is needed
    // because these are plain numbers.
    for (int kind : {4, 5, 6, -1}) {
        EXPECT_EQ(PIF_ERR_PARAMETER, BuildSnmpRequest(static_cast<SnmpRequestKind>(kind),
                                                      buffer.data(), buffer.size(), &length, 1))
            << kind;
    }
}

}  // namespace
