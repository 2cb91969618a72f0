#pragma once

#include "PrinterLib/StatusReply.h"

namespace PrinterLib {

// The values of record 52h, which the K58 program stores and never
// interprets.
struct ExtraValues {
    int extraByte = 0;
    int extraWord = 0;
    int extraValue = 0;
};

// The status of a K58 or K63 printer: the common reply decoding by
// StatusRulesK58, with the printer unit bits, the second paper remain
// (record 49h) and record 52h of this family. The record 52h values are
// the reply's own: they are neither compared nor copied with the reply.
// Thread use as StatusReply.
class StatusReplyK58 : public StatusReply {
public:
    // rules must outlive the reply and its copies.
    explicit StatusReplyK58(const StatusRules& rules);

    // -1 without a body or ink record, else InkEntryCount of its data (0
    // for an entry size of 0).
    int GetInkSlotCount() const;
    // 1 when bit 7 of printer unit position 2 is set, else 2.
    int GetHeadMode() const;
    // Printer unit position 3, bit 0 and bit 1.
    bool IsReelEnabled() const;
    bool IsRollEnabled() const;
    // "Blower" of the mechanical parameters, truncated toward zero; 0 when
    // they have no such number.
    int GetBlower() const;
    // unit and the remaining amount of record 49h (at least 3 data bytes;
    // the amount is at most the four bytes after the unit); both 0 and
    // PrinterReply without it.
    PIOErr GetSecondPaperRemain(int& unit, int& remain) const;

    // Reads record 52h (at least 4 data bytes): byte 1 and the 16-bit value
    // of bytes 2 and 3. PrinterReply, the values unchanged, without it.
    PIOErr ParseExtraRecord();
    // Sequence, values unchanged, without a body.
    PIOErr GetExtraValues(ExtraValues& values) const;
    void SetExtraValue(int value) { extra_.extraValue = value; }
    int GetExtraValue() const { return extra_.extraValue; }

private:
    ExtraValues extra_;
};

}  // namespace PrinterLib
