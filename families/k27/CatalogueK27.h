#pragma once

#include "escp/EscpCommandSpec.h"

namespace ESCP {

// The K27 catalogue: the common forms, except that a parameter write ends
// in the 60-byte media name (item 23h), the media list always counts ten
// banks, the default media parameters are a 28-byte block, and there is no
// preheat and no ink slot query (both throw as NoSuchCommand).
class CatalogueK27 : public EscpCommandSpec {
public:
    CatalogueK27() = default;

    // Request fields: "m2", the bank; "parameterField"; "name" (60 bytes,
    // zero-filled). May answer busy.
    EscpPack<D4Define> WriteMediaParameter() const override;
    // Reply field: "replyField" (one change byte per bank). A reply that
    // does not count ten banks fits no form.
    EscpPack<D4Define> MediaInfo() const override;
    // Request field: "m2". Reply fields: "m1", "m2", "ndLndH", "reply field"
    // (28 bytes; a block two bytes short takes the reply's end as its last
    // two); of the refusal "m1m2".
    EscpPack<D4Define> DefaultMediaInfo() const override;
    EscpPack<D4Define> Preheat() const override;
    EscpPack<D4Define> InkSlotState() const override;
};

}  // namespace ESCP
