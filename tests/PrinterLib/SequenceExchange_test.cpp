/*
 * Checks how an exchange turns the printer's answer into a PIOErr, what stays readable in the pack
 * and the reply afterwards, and what is logged. A test scripts the simulated printer's answer to
 * one fixed request, passes a pack that builds this request to an exchange function, then reads
 * the result, the command record and the log. Log lines are looked up under TestBody, the method
 * gtest generates around a test's body. Stopping sequences changes state outside the fixture, so a
 * test that stops them must also resume them.
 */
#include "PrinterLib/SequenceExchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "support/Base64.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace PrinterLib {
namespace {

// Two command letters, a little-endian payload length of 1 (0x01 0x00) and the one payload byte.
// It serves both as the key of the scripted answers and as the expected entry in the command
// record, so a change to the request has to be made here too.
const std::vector<std::uint8_t> kVersionRequest = {'v', 'i', 0x01, 0x00, 0x00};

// Copies byte for byte, so control bytes such as the closing 0x0c take part in the comparison.
std::string Text(const EscpCommand& reply) {
    return std::string(reply.bytes.begin(), reply.bytes.end());
}

class SequenceExchangeTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so scripts, faults and log lines do not carry over
    // from one to the next.
    simtest::SimulatedPrinter printer;
};

TEST_F(SequenceExchangeTest, MatchedAnswerKeepsItsFields) {
    printer.sim.SetD4(kVersionRequest, simtest::Bytes("@BDC PS\r\nvi:00:1.23;\x0c"));
    auto pack = printer.spec->FirmwareVersion();
    EscpCommand reply;
    EXPECT_EQ(ExchangeMatched(*printer.io, pack, SEQUENCE_SITE, reply), PIOErr::OK);
    // Fatal on purpose: the next check dereferences the matched reply.
    ASSERT_NE(pack.GetMatchedReply(), nullptr);
    // The field holds just the text between "vi:00:" and ";". The leading "@BDC PS" line and the
    // terminator are not part of it.
    EXPECT_EQ(pack.GetMatchedReply()->GetObj<std::vector<unsigned char>>(
                  ESCP::EscpArray("firmwareversion", 0)),
              simtest::Bytes("1.23"));
    EXPECT_EQ(printer.D4Commands(), std::vector<std::vector<std::uint8_t>>{kVersionRequest});
    EXPECT_TRUE(printer.log.MessagesOf("TestBody").empty());
}

TEST_F(SequenceExchangeTest, RefusalIsAReplyErrorThatKeepsItsForm) {
    printer.sim.SetD4(kVersionRequest, simtest::Bytes("vi:00:NA;\x0c"));
    auto pack = printer.spec->FirmwareVersion();
    EscpCommand reply;
    EXPECT_EQ(ExchangeMatched(*printer.io, pack, SEQUENCE_SITE, reply), PIOErr::PrinterReply);
    // The PIOErr is the same as for an unreadable reply; the pack's result is what still tells a
    // refusal (NA) from a reply that matched nothing (FAILED).
    EXPECT_EQ(pack.GetResult(), ReplyResult::NA);
    EXPECT_EQ(Text(reply), "vi:00:NA;\x0c");
}

TEST_F(SequenceExchangeTest, UnmatchedReplyIsLoggedWithBothSidesInBase64WithoutFill) {
    printer.sim.SetD4(kVersionRequest, simtest::Bytes("zz"));
    auto pack = printer.spec->FirmwareVersion();
    EscpCommand reply;
    EXPECT_EQ(ExchangeMatched(*printer.io, pack, SEQUENCE_SITE, reply), PIOErr::PrinterReply);
    EXPECT_EQ(pack.GetResult(), ReplyResult::FAILED);
    // The request as built (tunnelled D4 bytes) and the two reply bytes "zz".
    const std::string request =
        Base64Encode(pack.GetRequest().BuildCommand().bytes, 0, nullptr, false);
    // "zz" is 0x7a 0x7a, which Base64 splits into 30, 39 and 40, hence "eno"; with fill it would
    // read "eno=".
    EXPECT_TRUE(printer.log.Has(
        "TestBody", "Parse error ReplyResult FAILED. Request: " + request + " Reply: eno"))
        << printer.log.MessagesOf("TestBody").size();
}

TEST_F(SequenceExchangeTest, OwnTextsForSendAndMatchFailures) {
    printer.sim.SetD4(kVersionRequest, simtest::Bytes("zz"));
    auto pack = printer.spec->FirmwareVersion();
    EscpCommand reply;
    ExchangeTexts texts;
    texts.matchError = "error ";
    EXPECT_EQ(ExchangeMatched(*printer.io, pack, SEQUENCE_SITE, reply, texts),
              PIOErr::PrinterReply);
    EXPECT_TRUE(printer.log.Has("TestBody", "error ReplyResult FAILED"));

    // The fault comes after the match failure has been checked, because from here on the send
    // itself fails. The line then starts with sendError, although matchError is still set in the
    // same texts.
    printer.sim.Fault("d4", "drop");
    texts.sendError = "vi error ";
    EXPECT_EQ(ExchangeMatched(*printer.io, pack, SEQUENCE_SITE, reply, texts),
              PIOErr::PrinterReply);
    EXPECT_TRUE(printer.log.Has("TestBody", "vi error PIOErr::PrinterReply"));
}

TEST_F(SequenceExchangeTest, EachParseFailureRuleLogsItsForm) {
    struct Case {
        ParseFailureLog rule;
        const char* reply;
        std::string line;
    };
    // The request bytes do not depend on the reply, so one encoding serves all the cases.
    const std::string request = Base64Encode(
        printer.spec->FirmwareVersion().GetRequest().BuildCommand().bytes, 0, nullptr, false);
    // The cases keep pointers from c_str(), so this string has to outlive the array.
    const std::string refusal = "vi:00:NA;\x0c";
    // Pairs each rule with an unmatched reply and with a refusal. ResultWithUnknownReply is the
    // rule where the two differ in form: it adds the bytes for "zz", but not for NA, whose result
    // already says what came.
    const Case cases[] = {
        {ParseFailureLog::WithBytes, "zz",
         "Parse error ReplyResult FAILED. Request: " + request + " Reply: eno"},
        {ParseFailureLog::WithBytes, refusal.c_str(),
         "Parse error ReplyResult NA. Request: " + request +
             " Reply: " + Base64Encode(simtest::Bytes(refusal), 0, nullptr, false)},
        {ParseFailureLog::ResultOnly, "zz", "Parse error ReplyResult FAILED"},
        {ParseFailureLog::ResultOnly, refusal.c_str(), "Parse error ReplyResult NA"},
        {ParseFailureLog::ResultWithUnknownReply, "zz",
         "Parse error ReplyResult FAILED. Reply: eno"},
        {ParseFailureLog::ResultWithUnknownReply, refusal.c_str(), "Parse error ReplyResult NA"},
        {ParseFailureLog::ErrorAndResult, "zz", "error ReplyResult FAILED"},
        {ParseFailureLog::ErrorAndResult, refusal.c_str(), "error ReplyResult NA"},
    };
    for (const Case& c : cases) {
        printer.sim.SetD4(kVersionRequest, simtest::Bytes(c.reply));
        auto pack = printer.spec->FirmwareVersion();
        EscpCommand reply;
        const ExchangeTexts texts = ParseFailureTexts(c.rule, "vi error ");
        EXPECT_EQ(ExchangeMatched(*printer.io, pack, SEQUENCE_SITE, reply, texts),
                  PIOErr::PrinterReply);
        const std::vector<std::string> lines = printer.log.MessagesOf("TestBody");
        ASSERT_FALSE(lines.empty());
        // Taking the last line keeps the check independent of what earlier cases logged.
        EXPECT_EQ(lines.back(), c.line);
    }
    // Whatever the rule, a failed send is the given text and the code.
    printer.sim.Fault("d4", "drop");
    auto pack = printer.spec->FirmwareVersion();
    EscpCommand reply;
    EXPECT_EQ(ExchangeMatched(*printer.io, pack, SEQUENCE_SITE, reply,
                              ParseFailureTexts(ParseFailureLog::ErrorAndResult, "vi error ")),
              PIOErr::PrinterReply);
    EXPECT_EQ(printer.log.MessagesOf("TestBody").back(), "vi error PIOErr::PrinterReply");
}

TEST_F(SequenceExchangeTest, WriteAnsweredBusyIsPrinterBusyAndOtherRefusalsStayReplyErrors) {
    namespace Wire = ESCP::Wire;
    // Joined with the OK, BUSY or NA form and closed by the terminator, the prefix gives the three
    // patterns of the pack below; "zz" fits none of them.
    constexpr auto kPrefix = Wire::Reply::Prefix(Wire::D4::kVersion);
    struct Case {
        const char* answer;
        PIOErr expected;
    };
    const Case cases[] = {
        {"vi:OK;\x0c", PIOErr::OK},
        {"vi:BUSY;\x0c", PIOErr::PrinterBusy},
        {"vi:NA;\x0c", PIOErr::PrinterReply},
        {"zz", PIOErr::PrinterReply},
    };
    for (const Case& c : cases) {
        printer.sim.SetD4(kVersionRequest, simtest::Bytes(c.answer));
        // Built by hand with the same bytes as kVersionRequest, so the script above answers it,
        // but with write-style reply patterns instead of those for a version.
        ESCP::EscpPack<ESCP::D4Define> pack(
            ESCP::D4Define(0, Wire::D4::kVersion, 0x01, 0x00, 0x00),
            ESCP::ReplyDefine(ReplyResult::OK, Wire::Join(kPrefix, Wire::Reply::kOk),
                              Wire::Reply::kTerminator),
            ESCP::ReplyDefine(ReplyResult::BUSY, Wire::Join(kPrefix, Wire::Reply::kBusy),
                              Wire::Reply::kTerminator),
            ESCP::ReplyDefine(ReplyResult::NA, Wire::Join(kPrefix, Wire::Reply::kNa),
                              Wire::Reply::kTerminator));
        EXPECT_EQ(ExchangeWrite(*printer.io, pack, SEQUENCE_SITE), c.expected) << c.answer;
    }
}

TEST_F(SequenceExchangeTest, UnmatchedExchangeIsTheSendResult) {
    printer.sim.SetD4(kVersionRequest, simtest::Bytes("anything"));
    auto pack = printer.spec->FirmwareVersion();
    EscpCommand reply;
    EXPECT_EQ(ExchangeUnmatched(*printer.io, pack, SEQUENCE_SITE, reply), PIOErr::OK);
    // The text fits no version pattern, yet the result is OK and the raw bytes come back: here
    // success means that the send worked, not that the reply was understood.
    EXPECT_EQ(Text(reply), "anything");
}

// Once sequences are stopped no exchange reaches the printer: each returns
// Shutdown and logs it at its site; resumed, they send again.
class StoppedExchangeTest : public SequenceExchangeTest {
protected:
    // Runs even when a test ends early, so a failure cannot leave sequences stopped for the tests
    // after it. In the passing case it resumes a second time.
    void TearDown() override { ResumeSequences(); }
};

TEST_F(StoppedExchangeTest, EveryExchangeIsRefusedUnsentAndLoggedAtItsSite) {
    printer.sim.SetD4(kVersionRequest, simtest::Bytes("@BDC PS\r\nvi:00:1.23;\x0c"));
    auto pack = printer.spec->FirmwareVersion();
    using Exchange = std::function<PIOErr(ExchangeTexts&)>;
    // The name in each pair repeats the one in its LogSite, which lets the loop below find the
    // line each function logged. The lambdas capture by reference and share one pack.
    const std::pair<const char*, Exchange> exchanges[] = {
        {"matched",
         [&](ExchangeTexts& t) {
             EscpCommand reply;
             return ExchangeMatched(*printer.io, pack, LogSite{"matched", 1}, reply, t);
         }},
        {"write",
         [&](ExchangeTexts& t) {
             return ExchangeWrite(*printer.io, pack, LogSite{"write", 2}, t);
         }},
        {"unmatched",
         [&](ExchangeTexts& t) {
             EscpCommand reply;
             return ExchangeUnmatched(*printer.io, pack, LogSite{"unmatched", 3}, reply, t);
         }},
        {"unanswered",
         [&](ExchangeTexts& t) {
             return SendUnanswered(*printer.io, pack, false, LogSite{"unanswered", 4}, t);
         }},
        {"built",
         [&](ExchangeTexts& t) {
             return SendUnanswered(*printer.io, pack.GetRequest().BuildCommand(), true,
                                   LogSite{"built", 5}, t);
         }},
    };
    StopSequences();
    for (const auto& [name, exchange] : exchanges) {
        ExchangeTexts texts;
        texts.sendError = std::string(name) + " error ";
        EXPECT_EQ(exchange(texts), PIOErr::Shutdown) << name;
        EXPECT_TRUE(printer.log.Has(name, texts.sendError + "PIOErr::Shutdown")) << name;
    }
    // A script was ready for the request, so an empty record means that nothing was sent, not that
    // nothing was answered.
    EXPECT_TRUE(printer.D4Commands().empty());

    ResumeSequences();
    ExchangeTexts texts;
    EXPECT_EQ(exchanges[0].second(texts), PIOErr::OK);
    // Exactly one command: the refused exchanges were dropped, not held back and sent on resuming.
    EXPECT_EQ(printer.D4Commands(), std::vector<std::vector<std::uint8_t>>{kVersionRequest});
}

}  // namespace
}  // namespace PrinterLib
