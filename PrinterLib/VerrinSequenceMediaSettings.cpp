// Media settings: writing media banks and selecting the current bank.
#include <cmath>
#include <vector>

#include "PrinterLib/BankMediaWrite.h"
#include "PrinterLib/MediaTables.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/TruncatedNumber.h"
#include "PrinterLib/VerrinSequence.h"
#include "support/Logger.h"

namespace PrinterLib {

namespace {

using Byte = ESCP::EscpValueElementBase<unsigned char>;
using Field = ESCP::EscpArray;

// Combined with the bank number in the M2 byte of the initialize command: bank 3 goes out as 0x83.
constexpr unsigned char kInitializeFlag = 0x80;
// Goes in M2 of the select command, next to the bank number in M1.
constexpr unsigned char kSelectByBank = 0x02;

}  // namespace

// Works in two phases: everything is decoded and checked first, then the banks are written in the
// order Decode gave them. A refused request therefore sends nothing, while a failure during
// writing leaves the steps already sent in effect.
PIOErr VerrinSequence::SetMedia(Io& io, const PrinterInfo& info, Spec& spec, const Params& in) {
    // This looks at the status stored in info, not at one asked from the printer now.
    if (!StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    if (!BankMediaWrite::HasOnlyBankMembers(in, GetFamily().BankCount())) {
        ZLOG("Contains unsupported values.");
        return PIOErr::BadArguments;
    }
    const MediaTables& tables = Media(info);
    if (!tables.writable) return PIOErr::PrinterNotSupported;
    std::vector<BankMediaWrite> writes;
    if (BankMediaWrite::Decode(in, GetFamily().BankCount(), tables, writes) != PIOErr::OK) {
        return PIOErr::BadArguments;
    }
    // Both packs are built once and refilled for each write; the size check below runs against
    // these same requests.
    auto parameters = spec.WriteMediaParameter();
    auto backup = spec.WriteMediaBackupData();
    for (const BankMediaWrite& write : writes) {
        // All writes are checked before the first is sent, so an oversized value in the last bank
        // cannot leave the earlier banks changed.
        if (!write.FitsCommands(parameters.GetRequest(), backup.GetRequest())) {
            return PIOErr::BadArguments;
        }
    }
    // The first failure decides the result; only a failed separate write
    // lets the later writes go on.
    PIOErr result = PIOErr::OK;
    // If a separate write failed earlier and a backup fails now, the separate write's error is
    // returned, not the backup's.
    const auto fail = [&result](PIOErr rc) { return result != PIOErr::OK ? result : rc; };
    const LogSite site = SEQUENCE_SITE;
    // Takes the bytes over, so each block of items can be sent only once.
    const auto writeParameters = [&](unsigned char bank, BankMediaWrite::Bytes&& items) {
        parameters.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0), bank);
        parameters.GetRequest().SetObj<Field>(Field(FieldName::kParameterField, 0),
                                              std::move(items));
        return ExchangeWrite(io, parameters, site);
    };
    for (BankMediaWrite& write : writes) {
        // The reset comes before the steps, since initializing the bank afterwards would undo what
        // they wrote.
        if (write.reset) {
            auto init = spec.InitializeMedia();
            init.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0),
                                                    write.bank | kInitializeFlag);
            ExchangeTexts texts;
            texts.sendError = "error media init ";
            texts.matchError = "error media init ";
            const PIOErr rc = ExchangeWrite(io, init, SEQUENCE_SITE, texts);
            if (rc != PIOErr::OK) return fail(rc);
            // A pure reset has nothing to write, so the next bank follows without running any
            // step.
            if (write.resetOnly) continue;
        }
        // The table fixes which steps run and in what order, so reordering the cases of the switch
        // changes nothing.
        for (SetMediaStep step : tables.steps) {
            PIOErr rc = PIOErr::OK;
            switch (step) {
                case SetMediaStep::Parameters:
                    if (write.name) {
                        parameters.GetRequest().SetObj<Field>(Field(FieldName::kName, 0),
                                                              std::move(*write.name));
                    }
                    rc = writeParameters(write.bank, std::move(write.parameters));
                    if (rc != PIOErr::OK) return fail(rc);
                    break;
                case SetMediaStep::Separate:
                    for (BankMediaWrite::Bytes& single : write.separate) {
                        rc = writeParameters(write.bank, std::move(single));
                        // No return here: the error is noted and the remaining separate writes,
                        // steps and banks still run. With failures on the first and third, result
                        // keeps the first.
                        if (rc != PIOErr::OK) result = fail(rc);
                    }
                    break;
                case SetMediaStep::CopyAdjustment: {
                    // This break leaves the switch only; the loop goes on to the next step. The
                    // same holds for a write without a backup.
                    if (!write.copyFrom) break;
                    auto copy = spec.CopyMediaAdjustment();
                    // M2 carries the bank copied from and M3 the bank being written; swapping them
                    // would overwrite the source.
                    copy.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0),
                                                            *write.copyFrom);
                    copy.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM3, 0), write.bank);
                    rc = ExchangeWrite(io, copy, SEQUENCE_SITE);
                    if (rc != PIOErr::OK) return fail(rc);
                    break;
                }
                case SetMediaStep::Backup:
                    if (!write.backup) break;
                    backup.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0), write.bank);
                    backup.GetRequest().SetObj<Field>(Field(FieldName::kBackupDataField, 0),
                                                      std::move(*write.backup));
                    rc = ExchangeWrite(io, backup, SEQUENCE_SITE);
                    if (rc != PIOErr::OK) return fail(rc);
                    break;
            }
        }
    }
    // OK unless a separate write failed, as every other failure has returned already.
    return result;
}

// Selects the bank named by "current", after the same stored-status check as SetMedia.
PIOErr VerrinSequence::SetCurrentMedia(Io& io, const PrinterInfo& info, Spec& spec,
                                       const Params& in) {
    if (!StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    const double* current = FindJsonNumber(in, "current");
    // Infinity and NaN have no whole part to send, so they are refused before the conversion to a
    // byte.
    if (!current || !std::isfinite(*current)) return PIOErr::BadArguments;
    auto pack = spec.SelectMedia();
    // The fraction is dropped, so 2.7 selects bank 2.
    pack.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM1, 0), TruncatedLowByte(*current));
    pack.GetRequest().SetObj<unsigned char>(Byte(FieldName::kM2, 0), kSelectByBank);
    return ExchangeWrite(io, pack, SEQUENCE_SITE);
}

}  // namespace PrinterLib
