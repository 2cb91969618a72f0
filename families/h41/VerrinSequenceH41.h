#pragma once

#include <vector>

#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

// The H41 printer operations: the common ones, with the warning and
// ink-cartridge queries after the error details of every status update, a
// nozzle-check job without paper path and reset, and no media feed
// adjustment.
class VerrinSequenceH41 : public VerrinSequence {
public:
    // family must outlive the sequence.
    explicit VerrinSequenceH41(const Family& family) : VerrinSequence(family) {}

    // PrinterNotSupported, nothing sent.
    PIOErr SetMediaFeed(Io&, const PrinterInfo&, Spec&, const Params&) override;

protected:
    // The warning information, then the ink-cartridge information: old's
    // bytes, each replaced by the printer's when its query succeeds, also
    // after a failed status read. REQUIRES: reply is the family's reply.
    void ReadExtraStatus(Io&, const PrinterInfo&, Spec&, const StatusReply& old,
                         StatusReply& reply) override;
    // Job name, pattern, leave remote mode, enter remote mode, end of job.
    std::vector<NozzleCheckPart> NozzleCheckParts() const override;
};

}  // namespace PrinterLib
