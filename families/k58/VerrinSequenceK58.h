#pragma once

#include <picojson.h>

#include <vector>

#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

// The K58 family's printer operations: the common ones, with the status
// JSON's head mode, reel and roll bits, a nozzle check that demands its
// mode, a preheat of an idle printer whose answer is matched as a write's,
// an information file of section 10h alone, bank reads whose numbered
// values follow the model the printer's device ID names, and a media list
// of every bank.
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
    PreheatPolicy Preheat() const override;
    std::vector<unsigned char> PrinterInfoSections() const override;
    // The K58's tables when the device ID's description names the K58,
    // else the nine-value tables; the device ID's failure is the result.
    PIOErr BankReadTables(Io&, const MediaTables*& tables) override;
    // The family's bank count: the printer announces every bank.
    std::size_t MediaListMinimum() const override;
};

}  // namespace PrinterLib
