/*
 * Runs the SNMP channel against a simulated printer and checks both what the caller gets back and
 * what went over the wire. Apart from two tests that need no printer, a test builds its own
 * SecExtPrinter, sends through a channel, then reads the recorded datagrams: sim.Requests() lists
 * plain and secured ones together, Secured() the secured ones with their decoded envelope and
 * inner message. Faults and prepared answers have to be set before the request they are meant for.
 * The SecuredD4Test cases log in first, because a secured command needs the keys that come from a
 * login.
 */
#include "snmp/SnmpChannel.h"

#include <gtest/gtest.h>

#include "printerio/IPrinterLibrary.h"
#include "tests/snmp/SecExtPrinter.h"

namespace {

using secexttest::SecExtPrinter;
using simtest::Bytes;

// get<std::string>() insists on a JSON string, so a record without its hex text raises an error
// here instead of decoding to some other bytes.
std::vector<std::uint8_t> UnhexValue(const picojson::value& hex) {
    return snmptest::Unhex(hex.get<std::string>());
}

TEST(SnmpChannelTest, WithoutTransportNothingIsSentAndEverythingIsFatal) {
    SnmpChannel channel;
    Asn1 result;
    // An arbitrary start value: finding 7 again after the two failed requests shows that they
    // leave the output parameter alone.
    int errorStatus = 7;
    EXPECT_EQ(channel.SendRecvRequest(0, Asn1(), result, errorStatus), PIOErr::Fatal);
    EXPECT_EQ(
        channel.SendRecvRequestSecurityExt(0, Asn1(), result, SnmpChannel::kModePlain, errorStatus),
        PIOErr::Fatal);
    bool secured = true;
    EXPECT_EQ(channel.IsSecurityExtPrinter(secured), PIOErr::Fatal);
    EXPECT_TRUE(secured);  // untouched
    EXPECT_EQ(errorStatus, 7);
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(channel.SendRecvD4CommandSecure({'v', 'i'}, reply), PIOErr::Fatal);
    EXPECT_EQ(channel.SecurityExtLogin("password"), PIOErr::Fatal);
}

TEST(SnmpChannelTest, ZmauthRequestIsTheSnmpV1GetWithTheCommunityAndId1) {
    SecExtPrinter printer;
    // Both outputs start at -5, so the zeros expected below must have been written by the call and
    // cannot be left over from here.
    int value = -5;
    int errorStatus = -5;
    ASSERT_EQ(
        printer.channel.GetInteger(SecurityExtWire::Objects::ZmauthEnable(), value, errorStatus),
        PIOErr::OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(errorStatus, 0);
    const picojson::array requests = printer.sim.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The BER lengths nest: 0x2c = 44 bytes hold the version (3), the community (7) and the PDU (2
    // + 32). In the object identifier the arc 51797 takes three bytes, 83 94 55, since 3 * 16384 +
    // 20 * 128 + 85 = 51797. The last piece is the final arc 0 followed by the NULL value 05 00.
    EXPECT_EQ(requests[0].get("bytes").to_str(),
              "302c020100"
              "04057a656c6b6f"                            // community "zelko"
              "a020020101020100020100"                    // GetRequest, id 1, 0, 0
              "30153013060f2b06010401839455010103010221"  // 1.3.6.1.4.1.51797.1.1.3.1.2.33.0
              "000500");
}

TEST(SnmpChannelTest, CommunityIsASetting) {
    SecExtPrinter printer;
    SnmpChannel other("other");
    // Both channels use one transport, so the constructor argument is the only difference. The
    // pointer is borrowed; printer is declared first and therefore outlives the channel.
    other.SetTransport(printer.io.get());
    int value = 0;
    int errorStatus = 0;
    ASSERT_EQ(other.GetInteger(SecurityExtWire::Objects::ZmauthEnable(), value, errorStatus),
              PIOErr::OK);
    const picojson::object decoded =
        snmptest::Decode(UnhexValue(printer.sim.Requests()[0].get("bytes")));
    EXPECT_EQ(decoded.at("community").to_str(), "other");
}

TEST(SnmpChannelTest, RequestIdsCountFromOneAndASecuredRequestCarriesItInsideToo) {
    SecExtPrinter printer;
    int value = 0;
    int errorStatus = 0;
    // A plain request goes first so that the secured ones start at id 2. If the inner message had
    // a counter of its own, it would show as 1 here.
    ASSERT_EQ(
        printer.channel.GetInteger(SecurityExtWire::Objects::ZmauthEnable(), value, errorStatus),
        PIOErr::OK);
    Binary nonce;
    ASSERT_EQ(printer.channel.SetIntegers({{SecurityExtWire::Objects::LoginParameter(), 20},
                                           {SecurityExtWire::Objects::LoginControl(), 3}},
                                          SnmpChannel::kModePlain, errorStatus),
              PIOErr::OK);
    ASSERT_EQ(printer.channel.GetOctets(SecurityExtWire::Objects::LoginNonce(), nonce,
                                        SnmpChannel::kModePlain, errorStatus),
              PIOErr::OK);
    EXPECT_EQ(nonce.Length(), 32);

    const picojson::array datagrams = printer.sim.Requests();
    ASSERT_EQ(datagrams.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(datagrams[i].get("requestId").get<double>(), i + 1);
    }
    // The plain request is missing from this list, so entry i is datagram i + 1 and carries id i +
    // 2: the two secured requests have ids 2 and 3, outside and inside.
    const picojson::array secured = printer.Secured();
    ASSERT_EQ(secured.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(secured[i].get("requestId").get<double>(), i + 2);
        EXPECT_EQ(secured[i].get("inner").get("requestId").get<double>(), i + 2);
    }
}

// The id is an INTEGER of 32 bits with sign: after the largest comes 0,
// never a negative id.
TEST(SnmpChannelTest, RequestIdAfterTheLargestIsZero) {
    // Pairs of the last id used and the one that must follow. Plain addition works up to
    // 2147483646; adding one to 2147483647 would overflow a signed 32-bit integer, which is
    // undefined in C++, so that step needs its own case.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 1},
        {1, 2},
        {2147483646, 2147483647},
        {2147483647, 0},
    };
    for (const auto& [last, next] : cases) {
        EXPECT_EQ(SnmpChannel::RequestIdAfter(last), next) << last;
    }
}

// The same through the channel's own numbering: the request after id
// 2,147,483,647 goes out as 0 and its reply is taken, plain and secured.
TEST(SnmpChannelTest, TheRequestAfterTheLargestIdGoesOutAsZero) {
    SecExtPrinter printer;
    // One below the largest id, so the three requests that follow cover the whole turn: plain with
    // 2147483647, secured with 0, plain with 1.
    testing_only::SetLastRequestIdForTesting(printer.channel, 2147483646);
    int value = 0;
    int errorStatus = 0;
    ASSERT_EQ(
        printer.channel.GetInteger(SecurityExtWire::Objects::ZmauthEnable(), value, errorStatus),
        PIOErr::OK);
    ASSERT_EQ(printer.channel.SetIntegers({{SecurityExtWire::Objects::LoginParameter(), 20},
                                           {SecurityExtWire::Objects::LoginControl(), 3}},
                                          SnmpChannel::kModePlain, errorStatus),
              PIOErr::OK);
    ASSERT_EQ(
        printer.channel.GetInteger(SecurityExtWire::Objects::ZmauthEnable(), value, errorStatus),
        PIOErr::OK);

    std::vector<std::int64_t> ids;
    for (const picojson::value& datagram : printer.sim.Requests()) {
        // JSON numbers are doubles here, which hold 32-bit ids exactly. The 64-bit type keeps a
        // negative or too large id visible as it is, where a narrower one could alter it.
        ids.push_back(static_cast<std::int64_t>(datagram.get("requestId").get<double>()));
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2147483647, 0, 1}));
    const picojson::array secured = printer.Secured();
    ASSERT_EQ(secured.size(), 1u);
    EXPECT_EQ(secured[0].get("requestId").get<double>(), 0);
    EXPECT_EQ(secured[0].get("inner").get("requestId").get<double>(), 0);
}

TEST(SnmpChannelTest, EnvelopeBeforeTheFirstLoginNamesTheFixedClient) {
    SecExtPrinter printer;
    int errorStatus = 0;
    // Even with kModePlain the request travels in an envelope: it is found in Secured() below.
    ASSERT_EQ(printer.channel.SetInteger(SecurityExtWire::Objects::LoginControl(), 3,
                                         SnmpChannel::kModePlain, errorStatus),
              PIOErr::OK);
    const picojson::value envelope = printer.Secured().at(0).get("envelope");
    EXPECT_EQ(envelope.get("clientId").to_str(), "00010203040506070809");
    // A command sent after the login shows the kinds [2,3] instead, see SecuredD4Test.
    EXPECT_EQ(envelope.get("kinds").serialize(), "[1,0]");
}

TEST(SnmpChannelTest, SecurityExtTestReadsTheZmauthObject) {
    struct Case {
        const char* zmauth;  // the peer's value, JSON
        bool result;
        bool failureLogged;
    };
    // Zero and above mean yes, a negative value means no. With null the printer answers with an
    // error status, which also counts as no: the call still returns OK and merely leaves a log
    // line.
    for (const Case& c : {Case{"0", true, false}, Case{"5", true, false}, Case{"-1", false, false},
                          Case{"null", false, true}}) {
        SecExtPrinter printer;
        printer.SetZmauth(c.zmauth);
        // Starts as the opposite of the expected answer, so a call that wrote nothing would fail
        // the test.
        bool result = !c.result;
        EXPECT_EQ(printer.channel.IsSecurityExtPrinter(result), PIOErr::OK) << c.zmauth;
        EXPECT_EQ(result, c.result) << c.zmauth;
        EXPECT_TRUE(printer.log.Has("IsSecurityExtPrinter", "GetIPAddressString : 127.0.0.1"));
        EXPECT_EQ(
            printer.log.Has("IsSecurityExtPrinter",
                            "GetRequest zlkSnmpMibAccessZMAUTHEnable error PIOErr::PrinterReply"),
            c.failureLogged)
            << c.zmauth;
    }
}

TEST(SnmpChannelTest, SecurityExtTestOfAPrinterThatDoesNotAnswerIsAFailure) {
    SecExtPrinter printer;
    printer.Fault("zmauth", "drop");
    // Starts true, so the false below must be written although the call fails. Without a transport
    // the flag keeps its value instead; callers should look at the return code first.
    bool result = true;
    EXPECT_EQ(printer.channel.IsSecurityExtPrinter(result), PIOErr::PrinterReply);
    EXPECT_FALSE(result);
}

TEST(SnmpChannelTest, SecurityExtTestOfAUsbPrinterSendsNothing) {
    SecExtPrinter printer;
    printer.shared.InsertPrinter("Usb", "SEC0000002", "ZELKO VT-K4700 Series", 1,
                                 SecExtPrinter::Option(PifInterface::kUsb, ""), {});
    printerIO::PrinterIOFacade usb{zelko::String("Usb")};
    ASSERT_EQ(usb.Lock(), PIOErr::OK);
    // A channel of its own over the USB printer, since printer.channel talks to the simulator. It
    // borrows the local facade, which is declared earlier and so lives longer.
    SnmpChannel channel;
    channel.SetTransport(&usb);
    bool result = true;
    EXPECT_EQ(channel.IsSecurityExtPrinter(result), PIOErr::OK);
    EXPECT_FALSE(result);
    // Counted at the simulator, so this shows that the answer "no" came without any request to it.
    EXPECT_EQ(printer.Datagrams(), 0u);
}

TEST(SnmpChannelTest, PlainD4CommandTravelsAsTheLastArcsOfTheObject) {
    SecExtPrinter printer;
    std::vector<std::uint8_t> reply{0xEE};
    EXPECT_EQ(printer.channel.SendRecvD4Command({'d', 'i', 1, 0, 1}, reply, false), PIOErr::OK);
    EXPECT_EQ(printer.channel.SendRecvD4Command({}, reply, false), PIOErr::OK);
    const picojson::array requests = printer.sim.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Each command byte becomes one decimal arc: 'd' is 100, 'i' is 105, and 1, 0, 1 follow as
    // they are. An empty command still needs an instance, the single arc 0.
    EXPECT_EQ(requests[0].get("oid").to_str(), "1.3.6.1.4.1.51797.1.2.2.44.1.1.2.1.100.105.1.0.1");
    EXPECT_EQ(requests[1].get("oid").to_str(), "1.3.6.1.4.1.51797.1.2.2.44.1.1.2.1.0");
}

TEST(SnmpChannelTest, ReplyWithAnErrorStatusOrAnotherRequestIdIsRefused) {
    SecExtPrinter printer;
    int value = 0;
    int errorStatus = -3;
    printer.SetZmauth("null");  // noSuchName
    EXPECT_EQ(
        printer.channel.GetInteger(SecurityExtWire::Objects::ZmauthEnable(), value, errorStatus),
        PIOErr::PrinterReply);
    EXPECT_EQ(errorStatus, 2);

    // The transport takes no answer of another id: the request times out.
    // (The simulator's own status object, which it answers with that fault.)
    printer.sim.Fault("status", "wrong_id", 0, 1);
    // Set back because the first half left 2 here. Finding -3 afterwards shows that no reply was
    // taken, whereas a refused reply does deliver its status.
    errorStatus = -3;
    EXPECT_EQ(printer.channel.GetInteger("1.3.6.1.4.1.51797.1.2.2.1.1.1.4.1", value, errorStatus),
              PIOErr::PrinterReply);
    EXPECT_EQ(errorStatus, -3);
    EXPECT_TRUE(printer.log.Has("SendRecvRequest", "SendSnmp error PIOErr::PrinterReply"));
}

// Fixture with a printer that is logged in and has an answer ready for kCommand. Each test gets a
// fresh one, so faults and changed answers do not carry over.
class SecuredD4Test : public ::testing::Test {
protected:
    void SetUp() override {
        printer_.SetD4(kCommand, Bytes("@BDC PS\r\nvi:00:1.00;\x0c"));
        // Supplies the keys. Without this step every Send() would be refused before a datagram
        // leaves, as the last test of this file shows.
        printer_.LogIn();
    }

    PIOErr Send(std::vector<std::uint8_t>& reply) {
        return printer_.channel.SendRecvD4CommandSecure(kCommand, reply);
    }

    // Used both to register the answer and to send, so the two cannot drift apart.
    const std::vector<std::uint8_t> kCommand = {'v', 'i', 1, 0, 0};
    SecExtPrinter printer_;
};

TEST_F(SecuredD4Test, CommandAndAnswerTravelEncryptedAndAuthenticated) {
    std::vector<std::uint8_t> reply;
    ASSERT_EQ(Send(reply), PIOErr::OK);
    EXPECT_EQ(reply, Bytes("@BDC PS\r\nvi:00:1.00;\x0c"));
    // Only the last entry is the command; whatever LogIn() exchanged stands before it.
    const picojson::value last = printer_.Secured().back();
    EXPECT_EQ(last.get("target").to_str(), "d4");
    EXPECT_EQ(last.get("envelope").get("kinds").serialize(), "[2,3]");
    EXPECT_TRUE(last.get("envelope").get("verified").get<bool>());
    // The arcs are 'v' = 118, 'i' = 105, then 1, 0, 0. They follow a different object from the
    // plain command's: 44.1.1.3.1 here, 44.1.1.2.1 there.
    EXPECT_EQ(last.get("inner").get("bindings").get(0).get("oid").to_str(),
              "1.3.6.1.4.1.51797.1.2.2.44.1.1.3.1.118.105.1.0.0");
    // The command is not readable on the wire: all five of its bytes, since
    // the two of "vi" alone turn up by chance in about one encrypted
    // datagram in a hundred.
    const std::string datagram = printer_.sim.Requests().back().get("bytes").to_str();
    // Searched as hex digits because the record holds the datagram as hex text.
    EXPECT_EQ(datagram.find(snmptest::Hex(kCommand)), std::string::npos);
}

TEST_F(SecuredD4Test, AnswerIsTakenFromBetweenTheFramingBytes) {
    struct Case {
        std::string answer;  // the value as the printer sends it
        PIOErr rc;
        std::string reply;
    };
    // The first byte must be 0 and the last one is cut off: 00 41 42 43 gives 41 42, "AB". With
    // one or two bytes nothing lies between, and an empty value is accepted as an empty reply. A
    // first byte of 01 is refused. The explicit lengths are needed because a string built from a
    // bare literal would end at its leading NUL.
    const Case cases[] = {
        {std::string("\x00\x41\x42\x43", 4), PIOErr::OK, "AB"},
        {std::string("\x00", 1), PIOErr::OK, ""},
        {std::string("\x00\x41", 2), PIOErr::OK, ""},
        {"", PIOErr::OK, ""},
        {"\x01\x41\x42", PIOErr::PrinterReply, "untouched"},
    };
    for (const Case& c : cases) {
        printer_.SetD4(kCommand, Bytes(c.answer), true);
        // Filled beforehand, so an empty answer has to clear the buffer while a refused one must
        // leave it as it was.
        std::vector<std::uint8_t> reply = Bytes("untouched");
        EXPECT_EQ(Send(reply), c.rc) << SecExtPrinter::Hex(c.answer);
        EXPECT_EQ(reply, Bytes(c.reply)) << SecExtPrinter::Hex(c.answer);
    }
}

TEST_F(SecuredD4Test, SecuredReplyThatIsNotTheAnswerToTheRequestIsRefused) {
    struct Case {
        const char* fault;
        const char* log;  // under SendRecvRequestSecurityExt, or nullptr
    };
    const Case cases[] = {
        {"wrong_inner_id", nullptr},
        {"inner_error", nullptr},
        {"bad_mac", "Unprotect error 0x80003003"},
        {"wrong_outer_id", nullptr},  // never taken for an answer: time-out
    };
    for (const Case& c : cases) {
        // A fault set this way lasts for one answer: the second Send() below succeeds without
        // anything being reset, and on the same login.
        printer_.Fault("d4", c.fault);
        std::vector<std::uint8_t> reply;
        EXPECT_EQ(Send(reply), PIOErr::PrinterReply) << c.fault;
        if (c.log != nullptr) {
            EXPECT_TRUE(printer_.log.Has("SendRecvRequestSecurityExt", c.log)) << c.fault;
        }
        // The next request is answered properly again.
        ASSERT_EQ(Send(reply), PIOErr::OK) << c.fault;
    }
}

TEST_F(SecuredD4Test, InnerErrorStatusIsReported) {
    printer_.Fault("d4", "inner_error");
    // Built by hand because SendRecvD4CommandSecure has no output for the error status. A binding
    // is a SEQUENCE of name and value, so the object identifier must go in before the NULL; the
    // list around it is a SEQUENCE too.
    Asn1 varbind(Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
    varbind.InsertChild(Asn1(SecurityExtWire::Objects::D4Secure() + ".118.105.1.0.0",
                             Asn1::kObjectIdentifier, Asn1::kUniversal),
                        -1);
    varbind.InsertChild(Asn1(Asn1::kNull, Asn1::kUniversal, Asn1::kPrimitive), -1);
    Asn1 list(Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
    list.InsertChild(varbind, -1);
    Asn1 result;
    int errorStatus = 0;
    EXPECT_EQ(printer_.channel.SendRecvRequestSecurityExt(0, list, result, SnmpChannel::kModeSecure,
                                                          errorStatus),
              PIOErr::PrinterReply);
    // 5 is genErr in SNMP. The variable started at 0, so the status was taken from the reply
    // although the call failed.
    EXPECT_EQ(errorStatus, 5);
}

TEST_F(SecuredD4Test, RefusalStatusesEndTheLogin) {
    struct Case {
        const char* fault;
        PIOErr rc;
    };
    // These two statuses have results of their own, where other refused answers give PrinterReply.
    for (const Case& c :
         {Case{"status101", PIOErr::IncorrectPassword}, Case{"status201", PIOErr::ConflictLogIn}}) {
        printer_.Fault("d4", c.fault);
        std::vector<std::uint8_t> reply = Bytes("untouched");
        EXPECT_EQ(Send(reply), c.rc) << c.fault;
        EXPECT_EQ(reply, Bytes("untouched")) << c.fault;
        // Logged under SendRecvD4Command, although Send() calls SendRecvD4CommandSecure.
        EXPECT_TRUE(printer_.log.Has("SendRecvD4Command",
                                     MakeString("SendRecvRequestSecurityExt error ", c.rc)));
    }
}

TEST(SnmpChannelTest, SecuredRequestWithoutKeysIsRefusedBeforeAnythingIsSent) {
    SecExtPrinter printer;
    std::vector<std::uint8_t> reply;
    // No LogIn() came before, so there are no keys to protect the request with. The result is the
    // same PrinterReply that a bad answer gives; only the datagram count and the log line tell the
    // two apart.
    EXPECT_EQ(printer.channel.SendRecvD4CommandSecure({'v', 'i', 1, 0, 0}, reply),
              PIOErr::PrinterReply);
    EXPECT_EQ(printer.Datagrams(), 0u);
    EXPECT_TRUE(printer.log.Has("SendRecvRequestSecurityExt", "Protect error 0x80000003"));
}

}  // namespace
