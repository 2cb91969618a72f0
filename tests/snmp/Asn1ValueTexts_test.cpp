/*
 * Checks how the codec turns an element's content octets into readable text: bit strings, object
 * identifiers, addresses, dates and printer states. A table pairs a rendering function with hex
 * content and the expected text, and each row wraps its octets in an element and renders it.
 * Further tests show that the tag plays no part in the rendering and how single arcs of an object
 * identifier are picked out by index.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "snmp/Asn1.h"
#include "tests/snmp/Hex.h"

namespace {

using bertest::FromHex;

// The element is tagged as an octet string whatever the renderer expects, so malformed content can
// be given directly, without the codec's text parsing changing it.
Asn1 Content(const char* hex) {
    return Asn1(FromHex(hex), Asn1::kOctetString, Asn1::kUniversal, Asn1::kPrimitive);
}

struct TextCase {
    const char* name;
    std::function<std::string(const Asn1&)> render;
    const char* content;
    std::string expected;
};

TEST(Asn1ValueTextsTest, Table) {
    // The first octet counts the spare bits at the end: 05 A0 is 10100000 less five bits, 101. If
    // the count covers what is there, the text is empty.
    const auto bits = [](const Asn1& e) { return e.BitsText(); };
    // Seven bits per octet, the top bit meaning that more follow: 83 94 55 is 3 * 16384 + 20 * 128
    // + 85 = 51797. An arc cut off after 81 still counts, as 128.
    const auto oid = [](const Asn1& e) { return e.OidText(); };
    // Each arc is reduced to its low byte: 82 41 is 2 * 128 + 65 = 321, which leaves 65, an A.
    const auto oidChars = [](const Asn1& e) { return e.OidCharText(); };
    // Four octets are needed; further ones are ignored.
    const auto ip = [](const Asn1& e) { return e.IpAddressText(); };
    const auto mac = [](const Asn1& e) { return e.MacAddressText(); };
    // The cases accept 8 octets, or 11 with a time zone, and give an empty text for 7 and 9. The
    // year is two octets: 07 E8 is 2024.
    const auto date = [](const Asn1& e) { return e.DateAndTimeText(); };
    // The value is read as a signed integer, so FF gives -1 and empty content 0; values without a
    // name show just the number.
    const auto device = [](const Asn1& e) { return e.DeviceStatusText(); };
    const auto printer = [](const Asn1& e) { return e.PrinterStatusText(); };
    // Bits count from the top of the first octet: 44 sets bits 1 and 5, noPaper and jammed. Two
    // octets are used at most, and the last bit of the second has no name, so 03 there adds one
    // word.
    const auto errors = [](const Asn1& e) { return e.DetectedErrorStateText(); };
    const TextCase cases[] = {
        {"bits", bits, "05 A0", "101"},
        {"bits", bits, "00 FF 0F", "11111111 00001111"},
        {"bits", bits, "00", ""},
        {"bits", bits, "", ""},
        {"bits", bits, "FF 01", "00000001 "},  // more spare bits than text
        {"bits", bits, "08 80", ""},
        {"oid", oid, "2B 06 01 04 01", "1.3.6.1.4.1"},
        {"oid", oid, "2B 06 01 04 01 81", "1.3.6.1.4.1.128"},
        {"oid", oid, "2B 83 94 55", "1.3.51797"},
        {"oid", oid, "2B 8F FF FF FF 7F", "1.3.4294967295"},
        {"oid", oid, "", ""},
        {"oid", oid, "7F", "3.7"},  // the first octet is plain division by 40
        {"oid chars", oidChars, "2B 41 42", std::string("\x01.\x03.A.B")},
        {"oid chars", oidChars, "2B 82 41", std::string("\x01.\x03.A")},
        {"ip", ip, "C0 A8 00 0A", "192.168.0.10"},
        {"ip", ip, "C0 A8 00 0A 05", "192.168.0.10"},
        {"ip", ip, "C0 A8 00", ""},
        {"mac", mac, "00 1B A9 0A 0B 0C", "001BA90A0B0C"},
        {"mac", mac, "00 1B A9 0A 0B", ""},
        {"date", date, "07 E8 03 05 0E 07 09 03", "2024/03/05 14:07:09.03"},
        {"date", date, "07 E8 03 05 0E 07 09 03 2B 09 00", "2024/03/05 14:07:09.03 (+09:00)"},
        {"date", date, "00 05 01 02 03 04 05 06", "0005/01/02 03:04:05.06"},
        {"date", date, "07 E8 03 05 0E 07 09", ""},
        {"date", date, "07 E8 03 05 0E 07 09 03 2B", ""},
        {"device", device, "02", "running(2)"},
        {"device", device, "01", "unknown(1)"},
        {"device", device, "05", "down(5)"},
        {"device", device, "07", "(7)"},
        {"device", device, "FF", "(-1)"},
        {"device", device, "", "(0)"},
        {"printer", printer, "03", "idle(3)"},
        {"printer", printer, "01", "other(1)"},
        {"printer", printer, "05", "warmup(5)"},
        {"printer", printer, "00 06", "(6)"},
        {"errors", errors, "44", "(0x44):noPaper jammed "},
        {"errors", errors, "00 80", "(0x0,0x80):inputTrayMissing "},
        {"errors", errors, "", ""},
        {"errors", errors, "00", "(0x0):"},
        {"errors", errors, "81 03 FF", "(0x81,0x3):lowPaper serviceRequested overduePreventMaint "},
        {"errors", errors, "FF FF",
         "(0xff,0xff):lowPaper noPaper lowToner noToner doorOpen jammed offline "
         "serviceRequested inputTrayMissing outputTrayMissing markerSupplyMissing "
         "outputNearFull outputFull inputTrayEmpty overduePreventMaint "},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.render(Content(c.content)), c.expected) << c.name << " of " << c.content;
    }
}

TEST(Asn1ValueTextsTest, TextsReadTheContentWhateverTheTag) {
    const Asn1 integer(2);
    EXPECT_EQ(integer.DeviceStatusText(), "running(2)");
    // The content is the single octet 02, and 2 divided by 40 gives 0 with remainder 2.
    EXPECT_EQ(integer.OidText(), "0.2");
    const Asn1 address("10.0.0.1", Asn1::kIpAddress, Asn1::kApplication);
    EXPECT_EQ(address.IpAddressText(), "10.0.0.1");
    const Asn1 oid("1.3.6.1.2.1.25.3.2.1.5", Asn1::kObjectIdentifier, Asn1::kUniversal);
    EXPECT_EQ(oid.OidText(), "1.3.6.1.2.1.25.3.2.1.5");
}

TEST(Asn1ValueTextsTest, OidArcs) {
    const Asn1 e = Content("2B 06 01");
    struct Case {
        int index;
        int arc;
    };
    // The octet 2B is 43 = 40 * 1 + 3 and yields two arcs, so three octets give the indexes 0 to
    // 3. Any other index returns -1.
    const Case cases[] = {{0, 1}, {1, 3}, {2, 6}, {3, 1}, {4, -1}, {-1, -1}, {1000, -1}};
    for (const Case& c : cases) EXPECT_EQ(e.OidArc(c.index), c.arc) << c.index;
    EXPECT_EQ(Content("").OidArc(0), -1);
    // Indexes count arcs, not octets: 81 00 is one arc, 128, and 7F comes next.
    EXPECT_EQ(Content("2B 81 00 7F").OidArc(2), 128);
    EXPECT_EQ(Content("2B 81 00 7F").OidArc(3), 127);

    EXPECT_EQ(e.OidArcBytes(0, 3), std::string("\x01\x03\x06\x01"));
    // Both ends of the range are included. Arcs 4 and 5 do not exist, and the low byte of their -1
    // is FF.
    EXPECT_EQ(e.OidArcBytes(2, 5), std::string("\x06\x01\xFF\xFF"));
    // A range that ends before it starts is empty.
    EXPECT_EQ(e.OidArcBytes(3, 2), "");
    // The D4 tunnel's answer: command bytes as the last arcs.
    const Asn1 tunnel("1.3.6.1.4.1.51797.1.2.2.44.1.1.2.1.100.105.1.0.1", Asn1::kObjectIdentifier,
                      Asn1::kUniversal);
    // Arcs 15 to 19 are 100, 105, 1, 0 and 1. The length is passed explicitly because the zero
    // byte would end the literal early.
    EXPECT_EQ(tunnel.OidArcBytes(15, 19), std::string("di\x01\x00\x01", 5));
}

}  // namespace
