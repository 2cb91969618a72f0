#pragma once

#include <picojson.h>

#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

// The K58 family's printer operations: the common ones, with the status
// JSON's head mode, reel and roll bits.
class VerrinSequenceK58 : public VerrinSequence {
public:
    // family must outlive the sequence.
    explicit VerrinSequenceK58(const Family& family) : VerrinSequence(family) {}

protected:
    // "headMode", "reelEnabled" and "rollEnabled" of a K58 reply (those of
    // a reply without records for any other).
    void AddPrinterInfoMembers(const StatusReply& reply, picojson::object& printerInfo) override;
};

}  // namespace PrinterLib
