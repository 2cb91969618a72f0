// Maintenance: head cleaning, nozzle check, heater preheat.
#include <string>

#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

namespace {

using ByteField = ESCP::EscpValueElementBase<unsigned char>;
using Bytes = std::vector<unsigned char>;

// The only cleaning the agent asks for.
constexpr unsigned char kCleaningKind = 0xF0;

// Job attributes of the nozzle-check job: 01 01 01, text kind 08, the
// name's length and the name; and the end of the job.
constexpr char kNozzleCheckJobName[] = "Nozzle Check";
const Bytes kJobNamePrefix = {0x01, 0x01, 0x01, 0x08};
const Bytes kEndOfJob = {0x01, 0x01, 0x02};

Bytes JobNameAttribute() {
    const std::string name = kNozzleCheckJobName;
    Bytes field = kJobNamePrefix;
    field.push_back(static_cast<unsigned char>(name.size()));
    field.insert(field.end(), name.begin(), name.end());
    return field;
}

// A job-attribute command carrying field; its length is the two zero bytes
// and the field, least significant byte first.
EscpCommand JobAttributeCommand(ESCP::EscpCommandSpec& spec, const Bytes& field) {
    auto pack = spec.JobAttribute();
    const std::size_t count = field.size() + 2;
    pack.GetRequest().SetObj<ESCP::EscpLength>(ESCP::EscpLength(FieldName::kNLnH, 2),
                                               Bytes{static_cast<unsigned char>(count), 0x00});
    pack.GetRequest().SetObj<ESCP::EscpArray>(ESCP::EscpArray(FieldName::kAttributeField, 0),
                                              field);
    return pack.GetRequest().BuildCommand();
}

template <typename Pack>
EscpCommand Built(Pack pack) {
    return pack.GetRequest().BuildCommand();
}

}  // namespace

PIOErr VerrinSequence::CleanNozzle(Io& io, const PrinterInfo& info, Spec& spec, const Params&) {
    if (!StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    auto pack = spec.Cleaning();
    pack.GetRequest().SetObj<unsigned char>(ByteField(FieldName::kM1, 0), kCleaningKind);
    return SendUnanswered(io, pack, false, SEQUENCE_SITE);
}

EscpCommand VerrinSequence::NozzleCheckJob(Spec& spec) {
    // Built in the printer's order of need, joined in the order it reads.
    const EscpCommand pattern = Built(spec.NozzleCheck());
    EscpCommand job = JobAttributeCommand(spec, JobNameAttribute());
    job.Append(Built(spec.PaperPath()));
    job.Append(pattern);
    job.Append(Built(spec.ExitRemoteMode()));
    job.Append(Built(spec.InitializePrinter()));
    job.Append(Built(spec.EnterRemoteMode()));
    job.Append(JobAttributeCommand(spec, kEndOfJob));
    return job;
}

PIOErr VerrinSequence::CheckNozzle(Io& io, const PrinterInfo& info, Spec& spec, const Params&) {
    if (!StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    const EscpCommand job = NozzleCheckJob(spec);
    const PIOErr rc = io.Send(job, true);
    if (rc != PIOErr::OK) LogSendFailure(SEQUENCE_SITE, ExchangeTexts{}, rc);
    return rc;
}

PIOErr VerrinSequence::PreheatHeater(Io& io, const PrinterInfo&, Spec& spec, const Params&) {
    auto pack = spec.Preheat();
    ExchangeTexts texts;
    texts.sendError = "ex0039 error ";
    EscpCommand reply;
    // A failed send can be PrinterReply too, so sending and matching are
    // told apart here rather than by the code.
    if (ExchangeUnmatched(io, pack, SEQUENCE_SITE, reply, texts) != PIOErr::OK) {
        return PIOErr::BadCommand;
    }
    const ReplyResult result = pack.ParseReply(reply);
    if (result != ReplyResult::OK) {
        LogMatchFailure(SEQUENCE_SITE, texts, result, pack.GetRequest().BuildCommand(), reply);
        return PIOErr::InvalidFormat;
    }
    return PIOErr::OK;
}

}  // namespace PrinterLib
