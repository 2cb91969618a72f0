/*
 * Runs the LAN printer search against simulated printers on loopback addresses. StartSearch sends
 * the requests, and each ReceiveReply then fills in one answering printer or leaves the record
 * empty when no answer is left. The tests steer the simulator with Set, which replaces a value it
 * reports, and Fault, which spoils an answer, so both come before the request they are to affect.
 * QueryMacAddress and QueryIdentity also work on their own, without a started search.
 */
#include "printerio/pelok/LANSearch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/printerio/pelok/PrinterSimProcess.h"

namespace {

using simtest::PrinterSimProcess;

// A value starts right after its key and ends at a semicolon, a carriage return or the end of the
// text. A missing key and an empty value both give an empty string, so a caller cannot tell them
// apart.
TEST(GetDeviceIdFieldTest, ValueRunsToTheNextSeparator) {
    struct Case {
        const char* text;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"MFG:ZELKO;MDL:VT-K4700 Series;", "MFG:", "ZELKO"},
        {"MFG:ZELKO;MDL:VT-K4700 Series;", "MDL:", "VT-K4700 Series"},
        {"MFG:ZELKO\rMDL:X", "MFG:", "ZELKO"},
        {"MDL:last", "MDL:", "last"},
        {"MFG:;MDL:X", "MFG:", ""},
        {"MDL:X", "MFG:", ""},
        {"CMD:MFG:inner;MFG:outer;", "MFG:", "inner"},  // the first occurrence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, GetDeviceIdField(c.text, c.key)) << c.text << " " << c.key;
    }
}

_tagPIF_SEARCH_INFO_ Request(const char* ipv4) {
    _tagPIF_SEARCH_INFO_ r;
    r.flags = PifInterface::kIpv4;
    r.ipv4Addresses = ipv4;
    r.searchTimeMs = 1000;
    return r;
}

TEST(LANSearchTest, AnswerBecomesAFoundDevice) {
    PrinterSimProcess sim("127.0.0.1", {"--module", "k47_printer"});
    LANSearch search;
    const _tagPIF_SEARCH_INFO_ request = Request("127.0.0.1");
    ASSERT_EQ(PIF_OK, search.StartSearch(&request));
    PelokDeviceInfo found;
    ASSERT_EQ(PIF_OK, search.ReceiveReply(found));
    EXPECT_EQ(PifInterface::kIpv4, found.interfaceType);
    EXPECT_EQ("ZELKO", found.manufacturer);
    EXPECT_EQ("VT-K4700 Series", found.model);
    EXPECT_EQ("127.0.0.1", found.address);
    EXPECT_EQ("0026AB010203", found.macAddress);
    EXPECT_EQ("SIM0000001", found.identity);

    // Running out of answers is no error: the call still returns PIF_OK, and the empty address is
    // what tells the caller that no printer was found. A fresh record keeps the first printer's
    // address from hiding that.
    PelokDeviceInfo none;
    EXPECT_EQ(PIF_OK, search.ReceiveReply(none));  // nothing more within the wait
    EXPECT_TRUE(none.address.empty());
    EXPECT_EQ(PIF_OK, search.StopSearch());
}

TEST(LANSearchTest, UnreadableAddressAndIdentityStayEmpty) {
    PrinterSimProcess sim;
    // The two lookups fail in different ways, yet ReceiveReply still succeeds and reports the
    // printer with those two fields empty.
    sim.Fault("mac", "nosuch");
    sim.Fault("identity", "drop");
    LANSearch search;
    const _tagPIF_SEARCH_INFO_ request = Request("127.0.0.1");
    ASSERT_EQ(PIF_OK, search.StartSearch(&request));
    PelokDeviceInfo found;
    ASSERT_EQ(PIF_OK, search.ReceiveReply(found));
    EXPECT_EQ("ZELKO", found.manufacturer);
    EXPECT_EQ("", found.macAddress);
    EXPECT_EQ("", found.identity);
}

TEST(LANSearchTest, LongValuesAreCut) {
    PrinterSimProcess sim;
    sim.Set("mac", std::vector<std::uint8_t>(80, 0xAB));
    sim.Set("identity", std::vector<std::uint8_t>(200, 'i'));
    LANSearch search;
    std::string mac;
    // The 80 bytes would need 160 hex digits, but a record's text holds 127 characters. Whole
    // bytes are kept, so 63 of them give 126 digits and no byte is split.
    for (int i = 0; i < 63; ++i) mac += "AB";
    EXPECT_EQ(mac, search.QueryMacAddress("127.0.0.1"));
    EXPECT_EQ(std::string(127, 'i'), search.QueryIdentity("127.0.0.1"));
}

// Texts end at their first NUL, as they do in the record they are stored in.
TEST(LANSearchTest, NulPaddedValuesEndAtTheirFirstNul) {
    PrinterSimProcess sim;
    std::vector<std::uint8_t> deviceId = simtest::Bytes("MFG:ZELKO;MDL:VT-K4700 Series");
    // The text is 29 characters long, so this adds 35 zero bytes. With no semicolon after the
    // model, the padding would become part of it if the text did not end at the first NUL.
    deviceId.resize(64, 0x00);
    std::vector<std::uint8_t> identity = simtest::Bytes("SIM0000001");
    // Letters after the first NUL show that the text is cut there; stripping trailing zeros alone
    // would leave X and Y in the identity.
    identity.insert(identity.end(), {0x00, 'X', 'Y', 0x00});
    sim.Set("device_id", deviceId);
    sim.Set("identity", identity);
    LANSearch search;
    const _tagPIF_SEARCH_INFO_ request = Request("127.0.0.1");
    ASSERT_EQ(PIF_OK, search.StartSearch(&request));
    PelokDeviceInfo found;
    ASSERT_EQ(PIF_OK, search.ReceiveReply(found));
    EXPECT_EQ("ZELKO", found.manufacturer);
    EXPECT_EQ("VT-K4700 Series", found.model);
    EXPECT_EQ("SIM0000001", found.identity);
    // The hardware address is bytes, not text: a zero byte is part of it.
    sim.Set("mac", {0x00, 0x26, 0x00, 0x01});
    EXPECT_EQ("00260001", search.QueryMacAddress("127.0.0.1"));
}

TEST(LANSearchTest, MalformedAnswerIsReported) {
    PrinterSimProcess sim;
    // The bad answer does not show in StartSearch, which still succeeds; the decoding error comes
    // from the ReceiveReply that reads it.
    sim.Fault("device_id", "malformed", 0, 1);
    LANSearch search;
    const _tagPIF_SEARCH_INFO_ request = Request("127.0.0.1");
    ASSERT_EQ(PIF_OK, search.StartSearch(&request));
    PelokDeviceInfo found;
    EXPECT_EQ(PIF_ERR_BER_LENGTH, search.ReceiveReply(found));
}

// Answers that are not to this search's requests are not printers found.
TEST(LANSearchTest, AnswersToOtherRequestsAreIgnored) {
    PrinterSimProcess sim;
    sim.Fault("device_id", "wrong_id", 0, 1);
    LANSearch search;
    const _tagPIF_SEARCH_INFO_ request = Request("127.0.0.1");
    ASSERT_EQ(PIF_OK, search.StartSearch(&request));
    PelokDeviceInfo found;
    EXPECT_EQ(PIF_OK, search.ReceiveReply(found));
    EXPECT_TRUE(found.address.empty());
}

TEST(LANSearchTest, EveryListedAddressIsAsked) {
    PrinterSimProcess first("127.0.0.1");
    // The second simulator takes over the port number of the first, so that one search reaches
    // both at different addresses.
    PrinterSimProcess second("127.0.0.2", {"--snmp-port", std::to_string(first.SnmpPort())}, false);
    LANSearch search;
    // The two spaces are deliberate: a run of separators must not count as an empty address
    // between them.
    const _tagPIF_SEARCH_INFO_ request = Request("127.0.0.1  127.0.0.2");
    ASSERT_EQ(PIF_OK, search.StartSearch(&request));
    // Answers may arrive in either order, so they are compared as a set. The same printer
    // answering twice would leave one entry and fail the comparison.
    std::set<std::string> addresses;
    for (int i = 0; i < 2; ++i) {
        PelokDeviceInfo found;
        ASSERT_EQ(PIF_OK, search.ReceiveReply(found));
        addresses.insert(found.address);
    }
    EXPECT_EQ((std::set<std::string>{"127.0.0.1", "127.0.0.2"}), addresses);
    // Each pass asks every address again.
    search.StopSearch();
    ASSERT_EQ(PIF_OK, search.StartSearch(&request));
    search.StopSearch();
    // Two passes with one request per address make two requests at each simulator.
    EXPECT_EQ(2u, first.Requests("device_id").size());
    EXPECT_EQ(2u, second.Requests("device_id").size());
}

TEST(LANSearchTest, Ipv6SearchAsksIpv6Addresses) {
    PrinterSimProcess sim("::1");
    LANSearch search;
    _tagPIF_SEARCH_INFO_ request;
    // The flags choose the family: an IPv4 address is listed as well, but the search is for IPv6
    // alone.
    request.flags = PifInterface::kIpv6;
    request.ipv4Addresses = "127.0.0.1";
    request.ipv6Addresses = "::1";
    ASSERT_EQ(PIF_OK, search.StartSearch(&request));
    PelokDeviceInfo found;
    ASSERT_EQ(PIF_OK, search.ReceiveReply(found));
    EXPECT_EQ(PifInterface::kIpv6, found.interfaceType);
    EXPECT_EQ("::1", found.address);
    EXPECT_EQ("SIM0000001", found.identity);
}

}  // namespace
