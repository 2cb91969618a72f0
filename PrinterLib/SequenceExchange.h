#pragma once

#include <string>

#include "PrinterLib/Family.h"
#include "PrinterLib/PrinterInfo.h"
#include "PrinterLib/SequenceStop.h"
#include "escp/EscpCommand.h"
#include "escp/EscpPack.h"
#include "escp/FieldName.h"
#include "escp/ReplyResult.h"
#include "printerio/PrinterIOFacade.h"
#include "support/PIOErr.h"

namespace PrinterLib {

// The names by which the operations set and read the catalogue's fields.
namespace FieldName = ESCP::FieldName;

// Where an operation's log lines come from: its log name (the member's
// name) and a source line. SEQUENCE_SITE names the calling function.
struct LogSite {
    const char* name;
    int line;
};
#define SEQUENCE_SITE (::PrinterLib::LogSite{__func__, __LINE__})

// The precondition of the operations that need an idle printer: the
// printer data holds a status record and it reads idle. When false, the
// operation answers PrinterBusy before it builds, sends or logs anything.
inline bool StoredStatusIsIdle(const PrinterInfo& info) {
    const boost::shared_ptr<const StatusReply> status = info.GetStatusReply();
    return status && status->IsIdle();
}

// The text before a failed send's code, and before a refusal's result
// where an operation logs it so.
inline constexpr char kErrorText[] = "error ";

// What an exchange logs when it fails. sendError goes before the PIOErr text
// of a failed send ("error " unless the operation names its command, as in
// "ex0147 error "). With matchError null, a reply that fits no form is
// logged as the "Parse error" line with the request and reply bytes; an
// operation that does not record its exchange gives its own text, which
// goes before the ReplyResult text, and with unknownReplyBytes a reply of
// no known form (FAILED) adds ". Reply: " and its bytes.
struct ExchangeTexts {
    std::string sendError = kErrorText;
    const char* matchError = nullptr;
    bool unknownReplyBytes = false;
};

// The texts of a query that logs a reply fitting no form as rule says.
ExchangeTexts ParseFailureTexts(ParseFailureLog rule, std::string sendError = kErrorText);

// The one exchange every printer operation is made of: build the pack's
// request with its define's own command type, send it and read the answer
// into reply, then match the answer against the pack's reply forms.
// Returns the send result unchanged when the send fails, PrinterReply when
// no form fits (the pack then has no matched form), OK otherwise; each
// failure is logged at site. A refusal ("NA", "BUSY" forms) is PrinterReply
// too, but leaves its form matched, so pack.GetResult() tells it from a
// reply that fits no form (FAILED). On OK, pack.GetMatchedReply() holds the
// captured fields.
// Once sequences are stopped (SequenceStop.h), this and every exchange below
// send nothing and return Shutdown, logged at site like a failed send.
// Define errors of the command layer are not caught.
template <typename Pack>
PIOErr ExchangeMatched(printerIO::PrinterIOFacade& io, Pack& pack, LogSite site, EscpCommand& reply,
                       const ExchangeTexts& texts = {});

// As ExchangeMatched for a write, which a busy printer must not pass for
// done: PrinterBusy when the answer matched one of the pack's "BUSY" forms.
template <typename Pack>
PIOErr ExchangeWrite(printerIO::PrinterIOFacade& io, Pack& pack, LogSite site,
                     const ExchangeTexts& texts = {});

// As ExchangeMatched, without matching: the result is the send result,
// whatever the printer answered (reply holds the answer).
template <typename Pack>
PIOErr ExchangeUnmatched(printerIO::PrinterIOFacade& io, Pack& pack, LogSite site,
                         EscpCommand& reply, const ExchangeTexts& texts = {});

// Sends the pack's request to a printer that does not answer it
// (PrinterIOFacade::Send with flag). Returns the send result, logged at
// site when not OK.
template <typename Pack>
PIOErr SendUnanswered(printerIO::PrinterIOFacade& io, Pack& pack, bool flag, LogSite site,
                      const ExchangeTexts& texts = {});
// The same for a request already built (a job of several commands).
PIOErr SendUnanswered(printerIO::PrinterIOFacade& io, const EscpCommand& request, bool flag,
                      LogSite site, const ExchangeTexts& texts = {});

// The log lines of a failed exchange, for operations that send otherwise.
void LogSendFailure(LogSite site, const ExchangeTexts& texts, PIOErr rc);
// "Parse error " + result text + ". Request: " + request bytes + " Reply: "
// + reply bytes, both in Base64 without "=" fill; or, with
// texts.matchError, that text + result text (+ ". Reply: " + reply bytes
// as texts.unknownReplyBytes says).
void LogMatchFailure(LogSite site, const ExchangeTexts& texts, ReplyResult result,
                     const EscpCommand& request, const EscpCommand& reply);
// Shutdown, logged at site as a failed send, once sequences are stopped;
// OK otherwise.
PIOErr CheckNotStopped(LogSite site, const ExchangeTexts& texts);

template <typename Pack>
PIOErr ExchangeUnmatched(printerIO::PrinterIOFacade& io, Pack& pack, LogSite site,
                         EscpCommand& reply, const ExchangeTexts& texts) {
    reply = EscpCommand();
    if (CheckNotStopped(site, texts) != PIOErr::OK) return PIOErr::Shutdown;
    const EscpCommand request = pack.GetRequest().BuildCommand();
    const PIOErr rc = io.SendReceive(request, reply);
    if (rc != PIOErr::OK) LogSendFailure(site, texts, rc);
    return rc;
}

template <typename Pack>
PIOErr ExchangeMatched(printerIO::PrinterIOFacade& io, Pack& pack, LogSite site, EscpCommand& reply,
                       const ExchangeTexts& texts) {
    reply = EscpCommand();
    if (CheckNotStopped(site, texts) != PIOErr::OK) return PIOErr::Shutdown;
    const EscpCommand request = pack.GetRequest().BuildCommand();
    const PIOErr rc = io.SendReceive(request, reply);
    if (rc != PIOErr::OK) {
        LogSendFailure(site, texts, rc);
        return rc;
    }
    const ReplyResult result = pack.ParseReply(reply);
    if (result != ReplyResult::OK) {
        LogMatchFailure(site, texts, result, request, reply);
        return PIOErr::PrinterReply;
    }
    return PIOErr::OK;
}

template <typename Pack>
PIOErr ExchangeWrite(printerIO::PrinterIOFacade& io, Pack& pack, LogSite site,
                     const ExchangeTexts& texts) {
    EscpCommand reply;
    const PIOErr rc = ExchangeMatched(io, pack, site, reply, texts);
    if (rc == PIOErr::PrinterReply && pack.GetResult() == ReplyResult::BUSY) {
        return PIOErr::PrinterBusy;
    }
    return rc;
}

template <typename Pack>
PIOErr SendUnanswered(printerIO::PrinterIOFacade& io, Pack& pack, bool flag, LogSite site,
                      const ExchangeTexts& texts) {
    return SendUnanswered(io, pack.GetRequest().BuildCommand(), flag, site, texts);
}

}  // namespace PrinterLib
