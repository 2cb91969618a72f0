/*
 * Checks three setting writes, clock, media feed and friendly name: the exact bytes sent, the
 * values refused beforehand, and how the printer's answer becomes the result. Small builders make
 * the JSON input and, separately, the expected request, and the fixture runs an operation through
 * a member pointer and takes the command it sent. The clock alone depends on the stored printer
 * status, so the fixture stores an idle one before each test. Where both apply, a busy printer is
 * reported ahead of bad values.
 */
#include <gtest/gtest.h>

#include <string>

#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes doubles, the number type of picojson, so that tests can pass fractions and values far
// outside the range of any field.
picojson::object Clock(double year, double month, double day, double hour, double minute,
                       double second) {
    return {{"year", picojson::value(year)},     {"month", picojson::value(month)},
            {"day", picojson::value(day)},       {"hour", picojson::value(hour)},
            {"minute", picojson::value(minute)}, {"second", picojson::value(second)}};
}

picojson::object Feed(double bank, double dataLength, double printLength) {
    return {{"no", picojson::value(bank)},
            {"dataLength", picojson::value(dataLength)},
            {"printLength", picojson::value(printLength)}};
}

picojson::object Name(const std::string& name) { return {{"friendlyName", picojson::value(name)}}; }

// The length 0x08 covers the fixed 0x00 and seven field bytes: the year in two, high byte first,
// then month, day, hour, minute and second in one each.
Bytes ClockRequest(std::initializer_list<std::uint8_t> fields) {
    Bytes out = {'t', 'i', 0x08, 0x00, 0x00};
    out.insert(out.end(), fields);
    return out;
}

// The length 0x10 is 16: the six fixed bytes after it plus ten field bytes. Here the two lengths
// among the fields go low byte first, unlike the year in the clock request.
Bytes FeedRequest(std::initializer_list<std::uint8_t> fields) {
    Bytes out = {'e', 'x', 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00};
    out.insert(out.end(), fields);
    return out;
}

// The name field is always 60 bytes, filled with zeros, and one more zero follows it. The length
// 0x43 is 67, that is 6 + 60 + 1. A longer name would be cut here by plain byte count, so callers
// pass the bytes they expect to be kept.
Bytes NameRequest(Bytes name) {
    Bytes out = {'e', 'x', 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4B, 0x01};
    name.resize(60, 0x00);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0x00);
    return out;
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() { printer.StoreStatus(simtest::StatusBlock(simtest::kIdle)); }

    PIOErr Run(SequenceOperation op, const picojson::object& in) {
        return ((*printer.sequence).*op)(*printer.io, printer.info, *printer.spec, in);
    }
    // The one command an operation sent, or nothing.
    Bytes Sent() {
        const std::vector<Bytes> sent = printer.D4Commands();
        // Empties the record, so that the next call sees just what was sent after this one.
        // Without it the second case in a loop would already find two commands.
        printer.sim.Command(R"({"cmd":"clear"})");
        EXPECT_LE(sent.size(), 1u);
        return sent.empty() ? Bytes() : sent.front();
    }

    simtest::SimulatedPrinter printer{{"k47_ops"}};
};

TEST_F(SettingsTest, RequestBytes) {
    struct Case {
        SequenceOperation op;
        picojson::object in;
        Bytes sent;
    };
    // 2025 is 0x07E9, sent as 07 E9. 1000 is 0x03E8, sent as E8 03 00 00. A feed length may be
    // negative or use all 32 bits: -5 becomes FB FF FF FF and 4294967295 becomes FF FF FF FF. An
    // empty name is valid and sends a field of zeros, and 70 letters are cut to 60.
    const Case cases[] = {
        {&VerrinSequence::SetTime, Clock(2025, 3, 14, 10, 20, 30),
         ClockRequest({0x07, 0xE9, 0x03, 0x0E, 0x0A, 0x14, 0x1E})},
        // Truncated, not rounded.
        {&VerrinSequence::SetTime, Clock(2025.9, 12.9, 31, 23.5, 59, 59.99),
         ClockRequest({0x07, 0xE9, 0x0C, 0x1F, 0x17, 0x3B, 0x3B})},
        {&VerrinSequence::SetTime, Clock(2024, 2, 29, 0, 0, 0),
         ClockRequest({0x07, 0xE8, 0x02, 0x1D, 0x00, 0x00, 0x00})},
        {&VerrinSequence::SetMediaFeed, Feed(3, 1000, 999),
         FeedRequest({0x03, 0x11, 0xE8, 0x03, 0x00, 0x00, 0xE7, 0x03, 0x00, 0x00})},
        {&VerrinSequence::SetMediaFeed, Feed(50, -5, 4294967295.0),
         FeedRequest({0x32, 0x11, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {&VerrinSequence::SetPrinterFriendlyName, Name("Hall 2"),
         NameRequest(simtest::Bytes("Hall 2"))},
        {&VerrinSequence::SetPrinterFriendlyName, Name(""), NameRequest({})},
        {&VerrinSequence::SetPrinterFriendlyName, Name(std::string(70, 'n')),
         NameRequest(Bytes(60, 'n'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(picojson::value(c.in).serialize());
        EXPECT_EQ(Run(c.op, c.in), PIOErr::OK);
        EXPECT_EQ(Sent(), c.sent);
    }
}

TEST_F(SettingsTest, NameIsCutBeforeACodePointThatDoesNotFit) {
    // One character each of two, three and four bytes in UTF-8.
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    struct Case {
        std::string name;
        std::size_t kept;
    };
    // 59 letters and a two-byte character make 61 bytes, so the whole character goes and 59
    // remain. With 58 letters the same character ends exactly at byte 60 and stays, and just the
    // "b" is dropped. In the last case the cut falls among plain letters, so an earlier wide
    // character costs nothing.
    const Case cases[] = {
        {std::string(59, 'a') + e, 59},
        {std::string(58, 'a') + e + "b", 60},
        {std::string(58, 'a') + euro, 58},
        {std::string(57, 'a') + euro + "b", 60},
        {std::string(57, 'a') + clef, 57},
        {std::string(56, 'a') + clef + "b", 60},
        {std::string(20, 'a') + euro + std::string(40, 'b'), 60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(&VerrinSequence::SetPrinterFriendlyName, Name(c.name)), PIOErr::OK);
        // The rest of the field is expected to be zeros, so a first byte left over from a split
        // character would fail the comparison.
        const Bytes name(c.name.begin(), c.name.begin() + static_cast<std::ptrdiff_t>(c.kept));
        EXPECT_EQ(Sent(), NameRequest(name)) << c.name.size();
    }
}

TEST_F(SettingsTest, BadValuesAreRefusedBeforeSending) {
    struct Case {
        SequenceOperation op;
        picojson::object in;
    };
    std::vector<Case> cases;
    const picojson::object good = Clock(2025, 3, 14, 10, 20, 30);
    // Two faulty copies per key: one without it and one with a number written as text, which is
    // not converted.
    for (const char* key : {"year", "month", "day", "hour", "minute", "second"}) {
        picojson::object missing = good, text = good;
        missing.erase(key);
        text[key] = picojson::value("5");
        cases.push_back({&VerrinSequence::SetTime, missing});
        cases.push_back({&VerrinSequence::SetTime, text});
    }
    // The limits follow the calendar: 29 February is refused in 2025, while 2024 is accepted in
    // RequestBytes. 65536 + 2025 has the same low 16 bits as 2025, so the year must be checked
    // before it is narrowed to two bytes.
    for (const picojson::object& in :
         {Clock(2025, 13, 1, 0, 0, 0), Clock(2025, 0, 1, 0, 0, 0), Clock(2025, 2, 29, 0, 0, 0),
          Clock(2025, 4, 31, 0, 0, 0), Clock(2025, 3, 0, 0, 0, 0), Clock(2025, 3, 14, 24, 0, 0),
          Clock(2025, 3, 14, -1, 0, 0), Clock(2025, 3, 14, 0, 60, 0), Clock(2025, 3, 14, 0, 0, 60),
          Clock(1969, 3, 14, 0, 0, 0), Clock(1e300, 3, 14, 0, 0, 0),
          Clock(65536 + 2025, 3, 14, 0, 0, 0)}) {
        cases.push_back({&VerrinSequence::SetTime, in});
    }
    // Zero is judged after truncation, so 0.5 and -0.9 count as 0 and are refused. The bank has to
    // fit one byte. 4294967296 and -2147483649 lie just beyond what 32 bits can hold, unsigned and
    // signed.
    for (const picojson::object& in :
         {Feed(3, 0, 10), Feed(3, 10, 0), Feed(3, 0.5, 10), Feed(3, 10, -0.9), Feed(256, 10, 10),
          Feed(-1, 10, 10), Feed(3, 4294967296.0, 10), Feed(3, 10, -2147483649.0),
          Feed(3, 1e300, 10)}) {
        cases.push_back({&VerrinSequence::SetMediaFeed, in});
    }
    for (const char* key : {"no", "dataLength", "printLength"}) {
        picojson::object missing = Feed(3, 10, 10), text = Feed(3, 10, 10);
        missing.erase(key);
        text[key] = picojson::value("10");
        cases.push_back({&VerrinSequence::SetMediaFeed, missing});
        cases.push_back({&VerrinSequence::SetMediaFeed, text});
    }
    cases.push_back(
        {&VerrinSequence::SetPrinterFriendlyName, {{"friendlyName", picojson::value(5.0)}}});
    cases.push_back({&VerrinSequence::SetPrinterFriendlyName, {}});
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.op, c.in), PIOErr::BadArguments) << picojson::value(c.in).serialize();
    }
    // Checked once after the whole loop, which never clears the record: none of the refused calls
    // sent or logged anything.
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_TRUE(printer.log.Lines().empty());
}

TEST_F(SettingsTest, ClockNeedsAnIdlePrinter) {
    const picojson::object clock = Clock(2025, 3, 14, 10, 20, 30);
    // Without a stored status the printer counts as busy, not as idle.
    printer.info.SetStatusReply(nullptr);
    EXPECT_EQ(Run(&VerrinSequence::SetTime, clock), PIOErr::PrinterBusy);
    printer.StoreStatus(simtest::StatusBlock(simtest::kPrinting));
    EXPECT_EQ(Run(&VerrinSequence::SetTime, clock), PIOErr::PrinterBusy);
    // The busy printer is told before the values are looked at.
    EXPECT_EQ(Run(&VerrinSequence::SetTime, {}), PIOErr::PrinterBusy);
    EXPECT_TRUE(printer.D4Commands().empty());
    // The other two do not ask.
    EXPECT_EQ(Run(&VerrinSequence::SetMediaFeed, Feed(1, 1, 1)), PIOErr::OK);
    EXPECT_EQ(Run(&VerrinSequence::SetPrinterFriendlyName, Name("x")), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands().size(), 2u);
}

TEST_F(SettingsTest, ClockTellsABusyPrinterBeforeBadValues) {
    picojson::object badMonth = Clock(2025, 3, 14, 10, 20, 30);
    badMonth["month"] = picojson::value(13.0);
    picojson::object textYear = Clock(2025, 3, 14, 10, 20, 30);
    textYear["year"] = picojson::value("2025");
    // An empty object, a month out of range and a year given as text: all three would be
    // BadArguments on an idle printer, as the last state below confirms.
    const picojson::object cases[] = {{}, badMonth, textYear};
    struct Stored {
        const char* name;
        bool stored;
        std::uint8_t status;
        PIOErr expected;
    };
    const Stored states[] = {{"no status", false, 0, PIOErr::PrinterBusy},
                             {"printing", true, simtest::kPrinting, PIOErr::PrinterBusy},
                             {"idle", true, simtest::kIdle, PIOErr::BadArguments}};
    for (const Stored& state : states) {
        SCOPED_TRACE(state.name);
        if (state.stored) {
            printer.StoreStatus(simtest::StatusBlock(state.status));
        } else {
            // Needed because the fixture's constructor has already stored an idle status.
            printer.info.SetStatusReply(nullptr);
        }
        for (const picojson::object& in : cases) {
            EXPECT_EQ(Run(&VerrinSequence::SetTime, in), state.expected)
                << picojson::value(in).serialize();
        }
    }
    EXPECT_TRUE(printer.D4Commands().empty());
}

TEST_F(SettingsTest, ARefusalIsNoSuccess) {
    struct Write {
        const char* command;
        SequenceOperation op;
        picojson::object in;
    };
    const Write writes[] = {
        {"clock", &VerrinSequence::SetTime, Clock(2025, 3, 14, 10, 20, 30)},
        {"feed", &VerrinSequence::SetMediaFeed, Feed(3, 1000, 999)},
        {"name", &VerrinSequence::SetPrinterFriendlyName, Name("Hall 2")},
    };
    struct Answer {
        const char* answer;
        PIOErr expected;
    };
    // A refusal, an unreadable answer and no answer at all give the same code. With "ok" last,
    // each write is also shown to succeed again after the failures.
    const Answer answers[] = {{"na", PIOErr::PrinterReply},
                              {"garbage", PIOErr::PrinterReply},
                              {"silent", PIOErr::PrinterReply},
                              {"ok", PIOErr::OK}};
    for (const Write& w : writes) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(w.command) + " " + a.answer);
            printer.sim.Command(std::string(R"({"cmd":"k47_answer","command":")") + w.command +
                                R"(","answer":")" + a.answer + "\"}");
            EXPECT_EQ(Run(w.op, w.in), a.expected);
        }
    }
    // The stored status is still idle, so this PrinterBusy comes from the printer's own answer and
    // not from the check made before sending.
    printer.sim.Command(R"({"cmd":"k47_answer","command":"clock","answer":"busy"})");
    EXPECT_EQ(Run(&VerrinSequence::SetTime, Clock(2025, 3, 14, 10, 20, 30)), PIOErr::PrinterBusy);
    EXPECT_TRUE(printer.log.Has("SetTime", "error PIOErr::PrinterReply"));
    EXPECT_FALSE(printer.log.MessagesOf("SetMediaFeed").empty());
}

}  // namespace
}  // namespace PrinterLib
