#pragma once

#include <vector>

#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

// The H41 printer operations: the common ones, with the warning and
// ink-cartridge queries after the error details of every status update, a
// nozzle-check job without paper path and reset, one information section,
// a preheat whose answer is matched, no media feed adjustment, and one
// status sheet for every model.
class VerrinSequenceH41 : public VerrinSequence {
public:
    // family must outlive the sequence.
    explicit VerrinSequenceH41(const Family& family) : VerrinSequence(family) {}

    // Any status: the send result; PrinterReply for a refusal or an answer
    // of no known form; PrinterBusy for "BUSY".
    PIOErr PreheatHeater(Io&, const PrinterInfo&, Spec&, const Params&) override;
    // PrinterNotSupported, nothing sent.
    PIOErr SetMediaFeed(Io&, const PrinterInfo&, Spec&, const Params&) override;
    // The family's one sheet, whatever the model name: OK when at least one
    // category was gathered, else PrinterReply. The input is not read.
    PIOErr GatherStatusSheet(Io&, const PrinterInfo&, Spec&, const Params&,
                             picojson::object& out) override;

protected:
    // The warning information, then the ink-cartridge information: old's
    // bytes, each replaced by the printer's when its query succeeds, also
    // after a failed status read. REQUIRES: reply is the family's reply.
    void ReadExtraStatus(Io&, const PrinterInfo&, Spec&, const StatusReply& old,
                         StatusReply& reply) override;
    // Job name, pattern, leave remote mode, enter remote mode, end of job.
    std::vector<NozzleCheckPart> NozzleCheckParts() const override;
    // The main section only.
    std::vector<unsigned char> PrinterInfoSections() const override;
};

}  // namespace PrinterLib
