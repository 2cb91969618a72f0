#pragma once

#include <picojson.h>

#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

// The K58 family's printer operations: the common ones, with the status
// JSON's head mode, reel and roll bits, a nozzle check that demands its
// mode, and long-term counters of which a failure zeroes only the first.
class VerrinSequenceK58 : public VerrinSequence {
public:
    // family must outlive the sequence.
    explicit VerrinSequenceK58(const Family& family) : VerrinSequence(family) {}

    // As the common form, after the idle test BadArguments, nothing sent,
    // unless in["mode"] is a text. The mode changes nothing the printer is
    // sent.
    PIOErr CheckNozzle(Io&, const PrinterInfo&, Spec&, const Params& in) override;
    // As the common form, except that a failure zeroes only the first
    // counter; the others keep what the caller gave.
    using VerrinSequence::GetLongTermInfo;
    PIOErr GetLongTermInfo(Io&, Spec&, NoticeCleaningInfo& counters) override;

protected:
    // "headMode", "reelEnabled" and "rollEnabled" of a K58 reply (those of
    // a reply without records for any other).
    void AddPrinterInfoMembers(const StatusReply& reply, picojson::object& printerInfo) override;
};

}  // namespace PrinterLib
