/*
 * Runs the SecurityExt login and logout of SnmpChannel against a simulated printer and checks
 * return codes, log lines and the requests that arrived. A login sends four unprotected requests,
 * login1 to login4, and only its success gives the channel the keys for protected traffic.
 * SecuredCommand tries those keys after a login or logout and so tells whether both sides hold the
 * same ones. Where the client has to refuse by itself, the number of datagrams is compared,
 * because the return code alone may not tell a local refusal from a bad reply.
 */
#include <gtest/gtest.h>

#include "printerio/IPrinterLibrary.h"
#include "snmp/SnmpChannel.h"
#include "tests/snmp/SecExtPrinter.h"

namespace {

using secexttest::SecExtPrinter;
using simtest::Bytes;

const std::vector<std::uint8_t> kCommand = {'v', 'i', 1, 0, 0};
const char kAnswer[] = "@BDC PS\r\nvi:00:1.00;\x0c";

// A secured D4 command works only with the keys of a login the printer
// accepted: the MAC key must be the password it knows, the cipher key the
// secret both sides agreed.
PIOErr SecuredCommand(SecExtPrinter& printer) {
    // The answer has to be registered before the command is sent. It is set up even when the
    // command is expected to fail, so a failure cannot come from a missing answer.
    printer.SetD4(kCommand, Bytes(kAnswer));
    std::vector<std::uint8_t> reply;
    const PIOErr rc = printer.channel.SendRecvD4CommandSecure(kCommand, reply);
    // The reply is compared only on success; otherwise the code goes back to the caller, which may
    // expect the failure.
    if (rc == PIOErr::OK) {
        EXPECT_EQ(reply, Bytes(kAnswer));
    }
    return rc;
}

// The phases run in mode 0 because the keys do not exist until the last one is done.
TEST(SecurityExtLoginTest, FourPhasesInOrderThenSecuredCommandsWork) {
    SecExtPrinter printer;
    ASSERT_EQ(printer.channel.SecurityExtLogin(SecExtPrinter::kPassword), PIOErr::OK);
    EXPECT_EQ(printer.log.MessagesOf("SecurityExtLogin"),
              (std::vector<std::string>{"SecurityExt Login Phase.1 ", "SecurityExt Login Phase.2 ",
                                        "SecurityExt Login Phase.3 ", "SecurityExt Login Phase.4 ",
                                        "SecurityExt login succeeded"}));
    const picojson::array secured = printer.Secured();
    ASSERT_EQ(secured.size(), 4u);
    const char* targets[] = {"login1", "login2", "login3", "login4"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(secured[i].get("target").to_str(), targets[i]);
        EXPECT_EQ(secured[i].get("envelope").get("kinds").serialize(), "[1,0]");  // mode 0
        EXPECT_EQ(secured[i].get("answered").to_str(), "ok");
    }
    // Phase 1: one SET, loginParameter = 20 first, loginControl = 3 second.
    const picojson::value phase1 = secured[0].get("inner");
    // picojson keeps object members sorted by name, so the text below always has kind, oid, value
    // in that order, while the array keeps the order of the bindings in the request.
    EXPECT_EQ(phase1.get("pdu").get<double>(), 3);
    EXPECT_EQ(phase1.get("bindings").serialize(),
              R"([{"kind":"integer","oid":"1.3.6.1.4.1.51797.1.1.3.1.30.2.3.0","value":20},)"
              R"({"kind":"integer","oid":"1.3.6.1.4.1.51797.1.1.3.1.30.2.2.0","value":3}])");
    // Phase 3: the 129-byte proof starts with our point, which the printer keeps.
    const std::string proof = secured[2].get("inner").get("bindings").get(0).get("value").to_str();
    // In hex digits: the point takes 65 bytes or 130 digits, a leading 04 for the uncompressed
    // form and two coordinates of 32 bytes, and 64 more bytes follow it.
    EXPECT_EQ(proof.size(), 2u * 129);
    EXPECT_EQ(proof.substr(0, 130), printer.Session().get("clientPoint").to_str());
    EXPECT_EQ(proof.substr(0, 2), "04");

    EXPECT_EQ(SecuredCommand(printer), PIOErr::OK);
    // The password must not reach the log, neither from the login nor from the secured command.
    EXPECT_EQ(printer.log.Text().find(SecExtPrinter::kPassword), std::string::npos);
}

// Each password is cut differently for the two uses: 255 letters lose the last one in the proof,
// and the second case counts there only as "front". The explicit length 10 is needed, or the
// string would end at its zero byte. Both the login and a secured command must work, since each
// tests one of the two uses.
TEST(SecurityExtLoginTest, PasswordRulesOfTheProofAndTheEnvelope) {
    // The printer checks the proof under the password up to its first zero
    // byte and at most 254 bytes, and the envelope's MAC under all of it.
    const std::string cases[] = {
        std::string(255, 'p'),
        std::string("front\0back", 10),
        std::string(),
    };
    for (const std::string& password : cases) {
        SecExtPrinter printer;
        printer.SetPassword(password);
        EXPECT_EQ(printer.channel.SecurityExtLogin(password), PIOErr::OK) << password.size();
        EXPECT_EQ(SecuredCommand(printer), PIOErr::OK) << password.size();
    }
}

// The two passwords differ only in byte 255, which the proof leaves out. The login therefore
// succeeds, and the difference shows only when the printer checks a MAC.
TEST(SecurityExtLoginTest, AMacKeyOfOnlyTheLoginKeyIsNotAccepted) {
    // The proof holds with the first 254 bytes, but the envelope needs all 255.
    SecExtPrinter printer;
    const std::string password = std::string(254, 'p') + "X";
    printer.SetPassword(password);
    ASSERT_EQ(printer.channel.SecurityExtLogin(std::string(254, 'p') + "Y"), PIOErr::OK);
    EXPECT_NE(SecuredCommand(printer), PIOErr::OK);
}

// 255 bytes is the longest password accepted. One more is refused before the first log line and
// before any datagram.
TEST(SecurityExtLoginTest, PasswordOver255BytesIsRefusedWithoutTraffic) {
    SecExtPrinter printer;
    EXPECT_EQ(printer.channel.SecurityExtLogin(std::string(256, 'p')), PIOErr::IncorrectPassword);
    EXPECT_EQ(printer.Datagrams(), 0u);
    EXPECT_TRUE(printer.log.MessagesOf("SecurityExtLogin").empty());
}

// Status 201 becomes ConflictLogIn and 101 IncorrectPassword in whichever phase they arrive. The
// last log line differs, though: phases 1 and 2 add an error line naming the request, while phases
// 3 and 4 end with their own phase line.
TEST(SecurityExtLoginTest, PrinterRefusalsEndTheLoginWithTheirCodes) {
    struct Case {
        const char* target;
        const char* fault;
        PIOErr rc;
        const char* lastLine;
    };
    const Case cases[] = {
        {"login1", "status201", PIOErr::ConflictLogIn,
         "SetRequestSecurityExt error PIOErr::ConflictLogIn"},
        {"login2", "status101", PIOErr::IncorrectPassword,
         "GetRequestSecurityExt error PIOErr::IncorrectPassword"},
        {"login3", "status201", PIOErr::ConflictLogIn, "SecurityExt Login Phase.3 "},
        {"login4", "status101", PIOErr::IncorrectPassword, "SecurityExt Login Phase.4 "},
    };
    for (const Case& c : cases) {
        SecExtPrinter printer;
        printer.Fault(c.target, c.fault);
        EXPECT_EQ(printer.channel.SecurityExtLogin(SecExtPrinter::kPassword), c.rc) << c.target;
        EXPECT_EQ(printer.log.MessagesOf("SecurityExtLogin").back(), c.lastLine) << c.target;
        EXPECT_NE(SecuredCommand(printer), PIOErr::OK) << c.target;
    }
}

// The proof goes out in phase 3, so that is where a wrong password is noticed, and login4 is never
// sent.
TEST(SecurityExtLoginTest, WrongPasswordIsIncorrectPassword) {
    SecExtPrinter printer;
    EXPECT_EQ(printer.channel.SecurityExtLogin("not the password"), PIOErr::IncorrectPassword);
    EXPECT_EQ(printer.SecuredTargets(), (std::vector<std::string>{"login1", "login2", "login3"}));
    EXPECT_FALSE(printer.log.Has("SecurityExtLogin", "SecurityExt login succeeded"));
    EXPECT_NE(SecuredCommand(printer), PIOErr::OK);
}

// Lengths of 16 and 32 are taken, while 0 and 33 are refused. The fault is set on login1, but the
// client meets the nonce in phase 2 and stops there, before it sends a proof.
TEST(SecurityExtLoginTest, NonceLengths) {
    struct Case {
        int length;
        PIOErr rc;
    };
    for (const Case& c : {Case{16, PIOErr::OK}, Case{32, PIOErr::OK},
                          Case{33, PIOErr::PrinterReply}, Case{0, PIOErr::PrinterReply}}) {
        SecExtPrinter printer;
        printer.Fault("login1", "nonce:" + std::to_string(c.length));
        EXPECT_EQ(printer.channel.SecurityExtLogin(SecExtPrinter::kPassword), c.rc) << c.length;
        if (c.rc == PIOErr::OK) {
            // The proof carried the nonce zero-filled to 32 bytes (the printer
            // checked it) and the keys work.
            EXPECT_EQ(SecuredCommand(printer), PIOErr::OK) << c.length;
        } else {
            EXPECT_EQ(printer.log.MessagesOf("SecurityExtLogin").back(),
                      "SecurityExt Login Phase.2 ")
                << c.length;
            EXPECT_EQ(printer.SecuredTargets(), (std::vector<std::string>{"login1", "login2"}));
        }
    }
}

// A point of the wrong length and one that is not on the curve both have to end the login, because
// no shared secret can be derived from them.
TEST(SecurityExtLoginTest, PrinterPointThatGivesNoKeyAgreementIsRefused) {
    for (const char* fault : {"point_short", "point_off_curve"}) {
        SecExtPrinter printer;
        printer.Fault("login4", fault);
        EXPECT_EQ(printer.channel.SecurityExtLogin(SecExtPrinter::kPassword), PIOErr::PrinterReply)
            << fault;
        EXPECT_FALSE(printer.log.Has("SecurityExtLogin", "SecurityExt login succeeded")) << fault;
        // No keys were set: a secured request is refused before it is sent.
        const std::size_t sent = printer.Datagrams();
        // PrinterReply would also be the code for a missing answer, so the unchanged datagram
        // count is what proves that nothing was sent.
        EXPECT_EQ(SecuredCommand(printer), PIOErr::PrinterReply) << fault;
        EXPECT_EQ(printer.Datagrams(), sent) << fault;
    }
}

// The lost answer is logged twice, by the sending function and by the login that called it.
TEST(SecurityExtLoginTest, PhaseThatGetsNoAnswerFailsWithItsLine) {
    SecExtPrinter printer;
    printer.Fault("login2", "drop");
    EXPECT_EQ(printer.channel.SecurityExtLogin(SecExtPrinter::kPassword), PIOErr::PrinterReply);
    EXPECT_TRUE(
        printer.log.Has("SecurityExtLogin", "GetRequestSecurityExt error PIOErr::PrinterReply"));
    EXPECT_TRUE(
        printer.log.Has("SendRecvRequestSecurityExt", "SendSnmp error PIOErr::PrinterReply"));
}

// Two logins of four requests each make the eight, all under one id. Its 10 bytes are 20 hex
// digits: the first 8 are only checked for staying the same, the last 12 must be this host's
// 6-byte MAC address.
TEST(SecurityExtLoginTest, ClientIdIsMadeOnceFromRandomBytesAndThisHostsAddress) {
    SecExtPrinter printer;
    printer.LogIn();
    printer.LogIn();
    const picojson::array secured = printer.Secured();
    ASSERT_EQ(secured.size(), 8u);
    const std::string id = secured[0].get("envelope").get("clientId").to_str();
    EXPECT_EQ(id.size(), 20u);
    std::vector<std::uint8_t> mac;
    ASSERT_EQ(printerIO::ReadLocalMac(mac), PIOErr::OK);
    EXPECT_EQ(id.substr(8), snmptest::Hex(mac).substr(0, 12));
    for (const picojson::value& r : secured) {
        EXPECT_EQ(r.get("envelope").get("clientId").to_str(), id);
    }
}

// The logout request itself is still protected with the keys of the login, kinds 2 and 3, so they
// may be dropped only after it has been sent.
TEST(SecurityExtLogoutTest, EndsTheLoginOnThePrinterAndForgetsTheKeys) {
    SecExtPrinter printer;
    printer.LogIn();
    ASSERT_FALSE(printer.Session().is<picojson::null>());
    EXPECT_EQ(printer.channel.SecurityExtLogout(), PIOErr::OK);
    EXPECT_TRUE(printer.log.Has("SecurityExtLogout", "SecurityExt logout succeeded"));
    const picojson::value logout = printer.Secured().back();
    EXPECT_EQ(logout.get("target").to_str(), "logout");
    EXPECT_EQ(logout.get("envelope").get("kinds").serialize(), "[2,3]");
    EXPECT_TRUE(logout.get("envelope").get("verified").get<bool>());
    EXPECT_TRUE(printer.Session().is<picojson::null>());
    // The keys are gone: nothing more is sent in mode 2.
    const std::size_t sent = printer.Datagrams();
    EXPECT_EQ(SecuredCommand(printer), PIOErr::PrinterReply);
    EXPECT_EQ(printer.Datagrams(), sent);
    // A new login works.
    printer.LogIn();
    // A second login on the same channel has to bring new working keys after the old ones were
    // dropped.
    EXPECT_EQ(SecuredCommand(printer), PIOErr::OK);
}

// The keys go even when the printer never answers and the logout reports an error, so a caller
// must log in again before any further secured command.
TEST(SecurityExtLogoutTest, FailedLogoutStillForgetsTheKeys) {
    SecExtPrinter printer;
    printer.LogIn();
    printer.Fault("logout", "drop");
    EXPECT_EQ(printer.channel.SecurityExtLogout(), PIOErr::PrinterReply);
    EXPECT_FALSE(printer.log.Has("SecurityExtLogout", "SecurityExt logout succeeded"));
    const std::size_t sent = printer.Datagrams();
    EXPECT_EQ(SecuredCommand(printer), PIOErr::PrinterReply);
    EXPECT_EQ(printer.Datagrams(), sent);
}

// Logout needs the keys of a login, so without them it fails locally with the same code as a lost
// answer.
TEST(SecurityExtLogoutTest, LogoutWithoutLoginSendsNothing) {
    SecExtPrinter printer;
    EXPECT_EQ(printer.channel.SecurityExtLogout(), PIOErr::PrinterReply);
    EXPECT_EQ(printer.Datagrams(), 0u);
}

}  // namespace
