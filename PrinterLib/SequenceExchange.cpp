/*
 * Turns the outcome of a printer exchange into log lines and result codes. ParseFailureTexts picks
 * the wording for a query, and the exchange functions hand those texts to LogSendFailure or
 * LogMatchFailure when a send fails or a reply is refused. CheckNotStopped stands before a send,
 * so a stop request ends in a logged Shutdown with nothing sent.
 */
#include "PrinterLib/SequenceExchange.h"

#include <string>
#include <utility>

#include "support/Base64.h"
#include "support/Logger.h"
#include "support/MakeString.h"

namespace PrinterLib {

namespace {

constexpr char kParseError[] = "Parse error ";

std::string UnpaddedBase64(const EscpCommand& command) {
    return Base64Encode(command.bytes, 0, nullptr, false);
}

}  // namespace

// WithBytes leaves matchError null, and that null is what makes LogMatchFailure write the long
// line with both request and reply bytes. The other rules set a text and so get the short line.
ExchangeTexts ParseFailureTexts(ParseFailureLog rule, std::string sendError) {
    ExchangeTexts texts;
    texts.sendError = std::move(sendError);
    switch (rule) {
        case ParseFailureLog::WithBytes:
            break;
        case ParseFailureLog::ResultOnly:
            texts.matchError = kParseError;
            break;
        case ParseFailureLog::ResultWithUnknownReply:
            texts.matchError = kParseError;
            texts.unknownReplyBytes = true;
            break;
        case ParseFailureLog::ErrorAndResult:
            texts.matchError = kErrorText;
            break;
    }
    return texts;
}

void LogSendFailure(LogSite site, const ExchangeTexts& texts, PIOErr rc) {
    zelko::Logger::GetInstance().Write(site.name, site.line, MakeString(texts.sendError, rc));
}

void LogMatchFailure(LogSite site, const ExchangeTexts& texts, ReplyResult result,
                     const EscpCommand& request, const EscpCommand& reply) {
    if (texts.matchError) {
        // Reply bytes are added for FAILED alone; a refusal such as BUSY matched a known form, so
        // its result text already says what came.
        const bool withReply = texts.unknownReplyBytes && result == ReplyResult::FAILED;
        zelko::Logger::GetInstance().Write(
            site.name, site.line,
            MakeString(texts.matchError, GetReplyResultText(result),
                       withReply ? ". Reply: " + UnpaddedBase64(reply) : std::string()));
        return;
    }
    zelko::Logger::GetInstance().Write(
        site.name, site.line,
        MakeString(kParseError, GetReplyResultText(result), ". Request: ", UnpaddedBase64(request),
                   " Reply: ", UnpaddedBase64(reply)));
}

PIOErr CheckNotStopped(LogSite site, const ExchangeTexts& texts) {
    if (!SequencesStopped()) return PIOErr::OK;
    LogSendFailure(site, texts, PIOErr::Shutdown);
    return PIOErr::Shutdown;
}

PIOErr SendUnanswered(printerIO::PrinterIOFacade& io, const EscpCommand& request, bool flag,
                      LogSite site, const ExchangeTexts& texts) {
    // The Shutdown line has been logged by the check itself, so it is not logged again here.
    if (CheckNotStopped(site, texts) != PIOErr::OK) return PIOErr::Shutdown;
    const PIOErr rc = io.Send(request, flag);
    if (rc != PIOErr::OK) LogSendFailure(site, texts, rc);
    return rc;
}

}  // namespace PrinterLib
