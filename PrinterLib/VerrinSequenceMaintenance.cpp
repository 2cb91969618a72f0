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

// The name length is one byte. "Nozzle Check" has 12 characters, so the field is 01 01 01 08 0C
// and the 12 characters, 17 bytes in all.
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
    // The 17-byte name field gives 19, sent as 13 00, and the 3-byte end of job gives 5, sent as
    // 05 00. The high byte is fixed at zero, so a field must stay within 253 bytes.
    const std::size_t count = field.size() + 2;
    pack.GetRequest().SetObj<ESCP::EscpLength>(ESCP::EscpLength(FieldName::kNLnH, 2),
                                               Bytes{static_cast<unsigned char>(count), 0x00});
    pack.GetRequest().SetObj<ESCP::EscpArray>(ESCP::EscpArray(FieldName::kAttributeField, 0),
                                              field);
    return pack.GetRequest().BuildCommand();
}

// Takes the pack by value so that the temporary returned by a Spec method can be passed in
// directly and its request built without setting any field.
template <typename Pack>
EscpCommand Built(Pack pack) {
    return pack.GetRequest().BuildCommand();
}

}  // namespace

// Idleness is judged from the status held in info, with no exchange beforehand, and a busy printer
// is refused before anything is sent.
PIOErr VerrinSequence::CleanNozzle(Io& io, const PrinterInfo& info, Spec& spec, const Params&) {
    if (!StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    // The traits of this printer hold a pointer to a Spec member function, so the model decides
    // which cleaning command is built. Each command it may point to needs an M1 field for the next
    // line.
    auto pack = (spec.*Traits(info).cleaning)();
    pack.GetRequest().SetObj<unsigned char>(ByteField(FieldName::kM1, 0), kCleaningKind);
    return SendUnanswered(io, pack, false, SEQUENCE_SITE);
}

// The order here is the order on the wire. The pattern comes before remote mode is left, and
// remote mode is entered again after the initialization so that the end-of-job attribute follows
// it.
std::vector<VerrinSequence::NozzleCheckPart> VerrinSequence::NozzleCheckParts() const {
    return {NozzleCheckPart::JobName,           NozzleCheckPart::PaperPath,
            NozzleCheckPart::Pattern,           NozzleCheckPart::ExitRemoteMode,
            NozzleCheckPart::InitializePrinter, NozzleCheckPart::EnterRemoteMode,
            NozzleCheckPart::EndOfJob};
}

// Joins the parts into a single command, so CheckNozzle sends the whole job in one call and
// nothing else can be placed between its parts there.
EscpCommand VerrinSequence::NozzleCheckJob(Spec& spec) {
    const auto built = [&spec](NozzleCheckPart part) {
        switch (part) {
            case NozzleCheckPart::JobName:
                return JobAttributeCommand(spec, JobNameAttribute());
            case NozzleCheckPart::PaperPath:
                return Built(spec.PaperPath());
            case NozzleCheckPart::Pattern:
                return Built(spec.NozzleCheck());
            case NozzleCheckPart::ExitRemoteMode:
                return Built(spec.ExitRemoteMode());
            case NozzleCheckPart::InitializePrinter:
                return Built(spec.InitializePrinter());
            case NozzleCheckPart::EnterRemoteMode:
                return Built(spec.EnterRemoteMode());
            case NozzleCheckPart::EndOfJob:
                // Leaves the switch for the shared return below, which also gives the lambda a
                // result for a value without a case. A new part therefore needs its own case, or
                // it is built as an end of job.
                break;
        }
        return JobAttributeCommand(spec, kEndOfJob);
    };
    const std::vector<NozzleCheckPart> parts = NozzleCheckParts();
    // An empty list has no front element, so it must be caught before the first part is built.
    if (parts.empty()) return EscpCommand();
    EscpCommand job = built(parts.front());
    for (std::size_t i = 1; i < parts.size(); ++i) job.Append(built(parts[i]));
    return job;
}

PIOErr VerrinSequence::CheckNozzle(Io& io, const PrinterInfo& info, Spec& spec, const Params&) {
    if (!StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    return SendUnanswered(io, NozzleCheckJob(spec), true, SEQUENCE_SITE);
}

// The family's policy decides everything: whether preheating exists, whether the printer must be
// idle, and how far the answer is examined. The checks that need no exchange come first.
PIOErr VerrinSequence::PreheatHeater(Io& io, const PrinterInfo& info, Spec& spec, const Params&) {
    const PreheatPolicy& policy = GetFamily().GetPreheatPolicy();
    if (!policy.present) return PIOErr::PrinterNotSupported;
    if (policy.needsIdle && !StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    auto pack = spec.Preheat();
    EscpCommand reply;
    // Here only the exchange itself counts; the content of the answer is not parsed.
    if (!policy.matchesAnswer) {
        return ExchangeUnmatched(io, pack, SEQUENCE_SITE, reply);
    }
    if (policy.writeResults) return ExchangeWrite(io, pack, SEQUENCE_SITE);
    ExchangeTexts texts;
    texts.sendError = "ex0039 error ";
    // A failed send can be PrinterReply too, so sending and matching are
    // told apart here rather than by the code.
    const PIOErr rc = ExchangeUnmatched(io, pack, SEQUENCE_SITE, reply, texts);
    // Shutdown is passed on unchanged so that callers can still recognize it. Any other failed
    // exchange becomes BadCommand, and an answer that came but did not match becomes InvalidFormat
    // below.
    if (rc == PIOErr::Shutdown) return rc;
    if (rc != PIOErr::OK) return PIOErr::BadCommand;
    const ReplyResult result = pack.ParseReply(reply);
    if (result != ReplyResult::OK) {
        LogMatchFailure(SEQUENCE_SITE, texts, result, pack.GetRequest().BuildCommand(), reply);
        return PIOErr::InvalidFormat;
    }
    return PIOErr::OK;
}

}  // namespace PrinterLib
