#pragma once

#include "escp/EscpCommandSpec.h"

namespace ESCP {

// The K58 family's catalogue: the common entries, with these forms of its
// own, and the four entries only this family has.
//   Cleaning: sent through the printer's SNMP command tunnel on the LAN
//     (define flag 0x40), not as a print job.
//   WriteMediaParameter: the media name follows the parameters as a record
//     23h of 60 bytes. Request field "name" (60 bytes, zero padded).
//   MediaInfo: the answer announces exactly the family's bank count; any
//     other count fits no form. Reply field: "replyField".
//   PrinterInfoBlock: always the information section 10h; "m1" is no field.
//   DefaultMediaInfo: the defaults are a block of 75 bytes in "reply
//     field"; GetDefaultMediaParametersK63 the same with 69 bytes. A block
//     two bytes short fits too, its last two bytes then being the ";" FF.
//   InkSlotState: a refusal is never read as states, nor as the answer
//     without states; an answer whose count is not the number of states
//     that follow still fits, with every byte up to the end (the reader
//     cuts the count to them).
//   Preheat: the bare refusal and the busy answers are expected too.
//   RemoteSV: sent through the command tunnel, as Cleaning.
// Holds only its bank count; may be used from any thread.
class EscpCommandSpecK58 : public EscpCommandSpec {
public:
    // banks: the family's bank count, which the media list's answer gives.
    // Throws as EscpCommandSpec's constructor.
    explicit EscpCommandSpecK58(int banks) : EscpCommandSpec(banks) {}

    EscpPack<RemoteDefine> Cleaning() const override;
    EscpPack<D4Define> Preheat() const override;
    EscpPack<D4Define> WriteMediaParameter() const override;
    EscpPack<D4Define> PrinterInfoBlock() const override;
    EscpPack<D4Define> DefaultMediaInfo() const override;
    EscpPack<D4Define> InkSlotState() const override;

    EscpPack<RemoteDefine> RemoteSV() const override;
    EscpPack<RemoteDefine> CleanHeadExtended() const override;
    EscpPack<D4Define> CopyMediaAdjustment() const override;
    EscpPack<D4Define> GetDefaultMediaParametersK63() const override;
};

}  // namespace ESCP
