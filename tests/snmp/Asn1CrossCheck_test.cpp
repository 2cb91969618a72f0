// The codec against two independent BER implementations: pyasn1 (through
// ber_reference.py) and the openssl command line's asn1parse.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "snmp/Asn1.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/Scratch.h"
#include "tests/snmp/Hex.h"

namespace {

// A universal element with its expected reading: what the test builds with
// the codec and describes to the reference in the same breath.
struct Node {
    // The kind decides which other field counts: a seq uses children and leaves value empty, the
    // other kinds use value and have no children.
    std::string kind;  // int, oid, octets, null, bits, seq
    // Int is decimal text, oid dotted arcs, octets lower-case hex without blanks, bits a run of 0
    // and 1. The tests compare these texts literally, so Build, Read and the generator have to
    // agree on them.
    std::string value;
    std::vector<Node> children;
};

// Recurses into children and writes no blanks or line breaks, because Reference sends one element
// per line and the answers are compared as text. A sequence of 0 and a null becomes
// ["seq",[["int",0],["null",""]]]. Values go out unescaped, which works while they hold nothing
// but digits, dots, signs and hex letters.
std::string Json(const Node& n) {
    if (n.kind == "int") return "[\"int\"," + n.value + "]";
    if (n.kind != "seq") return "[\"" + n.kind + "\",\"" + n.value + "\"]";
    std::string text = "[\"seq\",[";
    for (std::size_t i = 0; i < n.children.size(); ++i) {
        if (i > 0) text += ",";
        text += Json(n.children[i]);
    }
    return text + "]]";
}

// The zero counts and the empty separator make HexDump run the digits together, as one line of the
// exchange with the reference needs.
std::string LowerHex(const Binary& b) {
    std::string text;
    for (char c : b.HexDump(0, 0, "")) text += static_cast<char>(std::tolower(c));
    return text;
}

// Builds from the leaves up: each child is complete before it is inserted, and -1 appends, so the
// order of the children is kept. The indefinite flag reaches every sequence at every depth, while
// primitive elements keep a definite length.
Asn1 Build(const Node& n, bool indefinite) {
    // std::stoi throws for a number outside int, so integer nodes have to stay within that range.
    if (n.kind == "int") return Asn1(std::stoi(n.value));
    if (n.kind == "oid") return Asn1(n.value, Asn1::kObjectIdentifier, Asn1::kUniversal);
    if (n.kind == "octets") {
        return Asn1(bertest::FromHex(n.value), Asn1::kOctetString, Asn1::kUniversal,
                    Asn1::kPrimitive);
    }
    if (n.kind == "null") return Asn1(Asn1::kNull, Asn1::kUniversal, Asn1::kPrimitive);
    if (n.kind == "bits") return Asn1(n.value, Asn1::kBitString, Asn1::kUniversal);
    Asn1 seq(Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
    for (const Node& child : n.children) seq.InsertChild(Build(child, indefinite), -1);
    seq.SetIndefinite(indefinite);
    return seq;
}

// The codec's own reading of an element, in the reference's terms.
Node Read(const Asn1& e) {
    Node n;
    // The tag number alone selects the kind and the class is not looked at. That is enough for
    // Sample, which holds universal elements only.
    switch (e.GetTagNumber()) {
        case Asn1::kInteger:
            n = {"int", std::to_string(e.IntValue()), {}};
            break;
        case Asn1::kObjectIdentifier:
            n = {"oid", e.OidText(), {}};
            break;
        case Asn1::kOctetString:
            n = {"octets", LowerHex(e.ContentBytes()), {}};
            break;
        case Asn1::kNull:
            n = {"null", "", {}};
            break;
        case Asn1::kBitString:
            // BitsText puts a blank between octets, but a Node has none, so they are dropped
            // before the comparison.
            for (char c : e.BitsText()) {
                if (c != ' ') n.value += c;
            }
            n.kind = "bits";
            break;
        default:
            // Any other tag number is taken for a sequence and read child by child, recursively.
            n.kind = "seq";
            for (int i = 0; i < e.ChildCount(); ++i) n.children.push_back(Read(e.GetChild(i)));
    }
    return n;
}

// Random trees from one seeded engine. A tree depends on the draws made before it, so one more
// draw anywhere changes what follows it.
class Generator {
public:
    explicit Generator(unsigned seed) : gen_(seed) {}

    Node Any(int depth) {
        // At depth 0 the pick runs from 0 to 4 and the default branch cannot be reached, which
        // ends the recursion. Any(3) therefore nests at most three sequences.
        switch (Pick(depth > 0 ? 6 : 5)) {
            case 0:
                return {"int", std::to_string(Int()), {}};
            case 1:
                return {"oid", Oid(), {}};
            case 2:
                return {"octets", Octets(), {}};
            case 3:
                return {"null", "", {}};
            case 4:
                return {"bits", Bits(), {}};
            default: {
                Node seq{"seq", "", {}};
                // Zero to four children, so empty sequences occur too.
                const int count = Pick(5);
                for (int i = 0; i < count; ++i) seq.children.push_back(Any(depth - 1));
                return seq;
            }
        }
    }

private:
    // Gives 0 to n - 1; n must be positive, as a zero would divide by zero.
    int Pick(int n) { return static_cast<int>(gen_() % static_cast<unsigned>(n)); }

    int Int() {
        // Values near every width boundary, and anything at all. pyasn1 0.4.8
        // writes -128, -32768, -8388608 and -2^31 with a redundant leading FF,
        // so their minimal forms are left to the other tests.
        static const int edges[] = {0,       127,      128,      -127,       -129,
                                    32767,   32768,    -32767,   -32769,     8388607,
                                    8388608, -8388607, -8388609, 2147483647, -2147483647};
        // Half of the integers come from the table, since a plain 32-bit draw would hardly ever
        // hit a short encoding.
        if (Pick(2) == 0) return edges[Pick(sizeof edges / sizeof edges[0])];
        for (;;) {
            const int v = static_cast<int>(gen_());
            // The smallest int is written as a difference because 2147483648 does not fit an int
            // literal before the minus is applied.
            if (v != -128 && v != -32768 && v != -8388608 && v != -2147483647 - 1) return v;
        }
    }

    std::string Oid() {
        // The first octet reads back as 40 X + Y only while Y < 40.
        std::string text = std::to_string(Pick(3)) + "." + std::to_string(Pick(40));
        const int arcs = Pick(8);
        for (int i = 0; i < arcs; ++i) {
            // Half of the arcs are below 128 and take one octet. The others are shifted right by 0
            // to 31 bits, which spreads them over the widths up to the five octets a 32-bit arc
            // can need.
            const std::uint32_t arc = Pick(2) == 0 ? gen_() % 128 : gen_() >> Pick(32);
            text += "." + std::to_string(arc);
        }
        return text;
    }

    std::string Octets() {
        // Lengths on both sides of the points where the length field grows: 127 is the last short
        // form, 128 needs 81 80, 256 needs 82 01 00 and 70000 needs 83 01 11 70.
        static const int lengths[] = {0, 1, 5, 127, 128, 255, 256, 300, 70000};
        const int length = lengths[Pick(sizeof lengths / sizeof lengths[0])];
        Binary b(length);
        for (int i = 0; i < length; ++i) b.Set(i, static_cast<std::uint8_t>(gen_()));
        return LowerHex(b);
    }

    std::string Bits() {
        std::string bits;
        // Up to 19 bits: none, whole octets at 8 and 16, and partly filled last octets in between.
        const int n = Pick(20);
        for (int i = 0; i < n; ++i) bits += Pick(2) == 0 ? '0' : '1';
        return bits;
    }

    std::mt19937 gen_;
};

// One answer line of the reference for each input line.
std::vector<std::string> Reference(const std::string& command,
                                   const std::vector<std::string>& lines) {
    // The directory is used as a bare prefix, so it has to end in a separator. The command is part
    // of the name, which keeps the encode and decode inputs apart.
    const std::string input = testutil::UseScratchWorkingDirectory() + "ber-" + command + ".txt";
    {
        // The inner block closes the stream, and so flushes it, before the command below opens the
        // file.
        std::ofstream out(input);
        for (const std::string& line : lines) out << line << "\n";
    }
    // The script is looked up beside this source, so the path the compiler puts into __FILE__ must
    // still resolve from the working directory at run time.
    std::string script = __FILE__;
    script = script.substr(0, script.rfind('/')) + "/ber_reference.py";
    std::istringstream answer(testutil::CommandOutput("/usr/bin/python3 '" + script + "' " +
                                                      command + " < '" + input + "'"));
    std::vector<std::string> answers;
    // If the script fails, lines are missing here; callers therefore compare the count before they
    // index the answers.
    for (std::string line; std::getline(answer, line);) answers.push_back(line);
    return answers;
}

// The fixed seed gives each test the same 151 nodes, so a failing index can be looked up in the
// other tests as well.
std::vector<Node> Sample() {
    Generator generator(20240305);
    std::vector<Node> nodes;
    for (int i = 0; i < 150; ++i) nodes.push_back(generator.Any(3));
    // The shapes an SNMP message is made of.
    nodes.push_back(
        {"seq",
         "",
         {{"int", "0", {}},
          {"octets", "7075626c6963", {}},
          {"seq", "", {{"oid", "1.3.6.1.4.1.51797.1.1.3.1.30.2.1.0", {}}, {"null", "", {}}}}}});
    return nodes;
}

// Both sides start from the same Node: pyasn1 encodes its JSON text, the codec encodes what Build
// makes of it, and the hex must match octet for octet. Definite lengths are used.
TEST(Asn1CrossCheckTest, EncodingsAreThoseOfPyasn1) {
    const std::vector<Node> nodes = Sample();
    std::vector<std::string> lines;
    for (const Node& n : nodes) lines.push_back(Json(n));
    const std::vector<std::string> answers = Reference("encode", lines);
    ASSERT_EQ(answers.size(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(LowerHex(Build(nodes[i], false).Encode()), answers[i]) << lines[i];
    }
}

TEST(Asn1CrossCheckTest, Pyasn1ReadsTheEncodingsDefiniteAndIndefinite) {
    std::vector<Node> nodes = Sample();
    // The generator leaves these four out because pyasn1 writes them longer. Here pyasn1 only
    // reads, so the minimal forms can be checked.
    for (const char* value : {"-128", "-32768", "-8388608", "-2147483648"}) {
        nodes.push_back({"int", value, {}});
    }
    // The length form must not show in the reading, so both rounds expect the same JSON.
    for (bool indefinite : {false, true}) {
        std::vector<std::string> lines;
        for (const Node& n : nodes) lines.push_back(LowerHex(Build(n, indefinite).Encode()));
        const std::vector<std::string> answers = Reference("decode", lines);
        ASSERT_EQ(answers.size(), nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(answers[i], Json(nodes[i])) << indefinite << " " << lines[i];
        }
    }
}

TEST(Asn1CrossCheckTest, TheCodecReadsEncodingsOfPyasn1) {
    const std::vector<Node> nodes = Sample();
    std::vector<std::string> lines;
    for (const Node& n : nodes) lines.push_back(Json(n));
    const std::vector<std::string> answers = Reference("encode", lines);
    ASSERT_EQ(answers.size(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The opposite direction: octets written by pyasn1 go through Read. Comparing JSON text
        // avoids an equality operator for Node and shows the whole tree on failure.
        EXPECT_EQ(Json(Read(Asn1(bertest::FromHex(answers[i])))), lines[i]);
    }
}

// asn1parse's lines from the depth on, with runs of blanks made one.
std::vector<std::string> Asn1Parse(const Binary& encoding) {
    const std::string path = testutil::UseScratchWorkingDirectory() + "message.der";
    {
        // Binary mode keeps an octet such as 0A from being translated as a line end.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(encoding.Data()), encoding.Length());
    }
    std::istringstream text(
        testutil::CommandOutput("openssl asn1parse -inform DER -i -in '" + path + "'"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        // Cutting at "d=" drops the offset column, and reading word by word removes the
        // indentation made by -i and the padding. "4:d=1  hl=2 l=   1 prim:  INTEGER  :00" becomes
        // "d=1 hl=2 l= 1 prim: INTEGER :00". A line without "d=" makes substr throw.
        std::istringstream words(line.substr(line.find("d=")));
        std::string word, normal;
        while (words >> word) normal += (normal.empty() ? "" : " ") + word;
        lines.push_back(normal);
    }
    return lines;
}

Asn1 SetRequest(bool indefinite) {
    Asn1 varbind(Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
    varbind.InsertChild(
        Asn1("1.3.6.1.4.1.51797.1.1.3.1.30.2.8.0", Asn1::kObjectIdentifier, Asn1::kUniversal), -1);
    // 300 octets need a two-octet length field, which also pushes each enclosing length above 255.
    varbind.InsertChild(Asn1(Binary(std::uint8_t{0x41}, 300), Asn1::kOctetString, Asn1::kUniversal,
                             Asn1::kPrimitive),
                        -1);
    Asn1 address(Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
    address.InsertChild(Asn1("1.3.6.1.2.1.4.20.1.1", Asn1::kObjectIdentifier, Asn1::kUniversal),
                        -1);
    address.InsertChild(Asn1("127.0.0.1", Asn1::kIpAddress, Asn1::kApplication), -1);
    Asn1 list(Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
    list.InsertChild(varbind, -1);
    list.InsertChild(address, -1);
    // Context tag 3 is the SetRequest PDU of SNMP. Its three integers are request id, error status
    // and error index; 70000 makes the first one three octets long.
    Asn1 pdu(3, Asn1::kContext, Asn1::kConstructed);
    for (int v : {70000, 0, 0}) pdu.InsertChild(Asn1(v), -1);
    pdu.InsertChild(list, -1);
    // Only the PDU and the message take the flag; the list and its entries stay definite, so one
    // encoding mixes both forms.
    pdu.SetIndefinite(indefinite);
    Asn1 message(Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
    message.InsertChild(Asn1(0), -1);
    message.InsertChild(Asn1("abcde", Asn1::kOctetString, Asn1::kUniversal), -1);
    message.InsertChild(pdu, -1);
    message.SetIndefinite(indefinite);
    return message;
}

TEST(Asn1CrossCheckTest, OpensslReadsAnSnmpSetRequest) {
    // The lengths add up from the inside: the first entry is 18 + 304 = 322 and the second 11 + 6
    // = 17. With their headers the list holds 326 + 19 = 345, the PDU 5 + 3 + 3 + 349 = 360 and
    // the message 3 + 7 + 364 = 374.
    const std::vector<std::string> expected = {
        "d=0 hl=4 l= 374 cons: SEQUENCE",
        "d=1 hl=2 l= 1 prim: INTEGER :00",
        "d=1 hl=2 l= 5 prim: OCTET STRING :abcde",
        "d=1 hl=4 l= 360 cons: cont [ 3 ]",
        "d=2 hl=2 l= 3 prim: INTEGER :011170",
        "d=2 hl=2 l= 1 prim: INTEGER :00",
        "d=2 hl=2 l= 1 prim: INTEGER :00",
        "d=2 hl=4 l= 345 cons: SEQUENCE",
        "d=3 hl=4 l= 322 cons: SEQUENCE",
        "d=4 hl=2 l= 16 prim: OBJECT :1.3.6.1.4.1.51797.1.1.3.1.30.2.8.0",
        "d=4 hl=4 l= 300 prim: OCTET STRING :" + std::string(300, 'A'),
        "d=3 hl=2 l= 17 cons: SEQUENCE",
        "d=4 hl=2 l= 9 prim: OBJECT :1.3.6.1.2.1.4.20.1.1",
        "d=4 hl=2 l= 4 prim: appl [ 0 ]",
    };
    EXPECT_EQ(Asn1Parse(SetRequest(false).Encode()), expected);
}

TEST(Asn1CrossCheckTest, OpensslReadsTheIndefiniteForm) {
    const std::vector<std::string> lines = Asn1Parse(SetRequest(true).Encode());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "d=0 hl=2 l=inf cons: SEQUENCE");
    // Fourth line, after the message header, the version and the community.
    EXPECT_EQ(lines[3], "d=1 hl=2 l=inf cons: cont [ 3 ]");
    // End-of-contents octets are listed one level below the element they close, so the message's
    // own come last at depth 1.
    EXPECT_EQ(lines.back(), "d=1 hl=2 l= 0 prim: EOC");
    // Depth 2 has exactly one such line, the PDU's, because the list inside it has a definite
    // length.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "d=2 hl=2 l= 0 prim: EOC"), 1);
}

}  // namespace
