#pragma once

#include "escp/EscpCommandSpec.h"

namespace ESCP {

// The K27 family's catalogue: the common entries, with these forms of its
// own, and without two entries.
//   WriteMediaParameter: the media name follows the parameters as a record
//     23h of 60 bytes. Request field "name" (60 bytes, zero padded).
//   MediaInfo: the answer announces exactly the family's bank count; any
//     other count fits no form. Reply field: "replyField".
//   DefaultMediaInfo: the defaults are a block of 28 bytes in "reply
//     field". A block two bytes short fits too, its last two bytes then
//     being the ";" FF.
//   Preheat, InkSlotState: not in this family (NoSuchCommand).
// Holds only its bank count; may be used from any thread.
class EscpCommandSpecK27 : public EscpCommandSpec {
public:
    // banks: the family's bank count, which the media list's answer gives.
    // Throws as EscpCommandSpec's constructor.
    explicit EscpCommandSpecK27(int banks) : EscpCommandSpec(banks) {}

    EscpPack<D4Define> WriteMediaParameter() const override;
    EscpPack<D4Define> DefaultMediaInfo() const override;
    EscpPack<D4Define> Preheat() const override;
    EscpPack<D4Define> InkSlotState() const override;
};

}  // namespace ESCP
