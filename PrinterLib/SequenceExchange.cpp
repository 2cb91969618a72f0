#include "PrinterLib/SequenceExchange.h"

#include "support/Base64.h"
#include "support/Logger.h"
#include "support/MakeString.h"

namespace PrinterLib {

void LogSendFailure(LogSite site, const ExchangeTexts& texts, PIOErr rc) {
    zelko::Logger::GetInstance().Write(site.name, site.line, MakeString(texts.sendError, rc));
}

void LogMatchFailure(LogSite site, const ExchangeTexts& texts, ReplyResult result,
                     const EscpCommand& request, const EscpCommand& reply) {
    if (texts.matchError) {
        zelko::Logger::GetInstance().Write(
            site.name, site.line, MakeString(texts.matchError, GetReplyResultText(result)));
        return;
    }
    zelko::Logger::GetInstance().Write(
        site.name, site.line,
        MakeString("Parse error ", GetReplyResultText(result),
                   ". Request: ", Base64Encode(request.bytes, 0, nullptr, false),
                   " Reply: ", Base64Encode(reply.bytes, 0, nullptr, false)));
}

PIOErr CheckNotStopped(LogSite site, const ExchangeTexts& texts) {
    if (!SequencesStopped()) return PIOErr::OK;
    LogSendFailure(site, texts, PIOErr::Shutdown);
    return PIOErr::Shutdown;
}

PIOErr SendUnanswered(printerIO::PrinterIOFacade& io, const EscpCommand& request, bool flag,
                      LogSite site, const ExchangeTexts& texts) {
    if (CheckNotStopped(site, texts) != PIOErr::OK) return PIOErr::Shutdown;
    const PIOErr rc = io.Send(request, flag);
    if (rc != PIOErr::OK) LogSendFailure(site, texts, rc);
    return rc;
}

}  // namespace PrinterLib
