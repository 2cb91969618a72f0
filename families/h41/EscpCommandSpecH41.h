#pragma once

#include "escp/EscpCommandSpec.h"

namespace ESCP {

// The H41 family's catalogue: the common entries, with these forms of its
// own, two entries only this family has, and without three entries.
//   Cleaning: the extended head cleaning, as CleanHeadExtended, so that the
//     common cleaning sends it.
//   Preheat: the busy answers are expected too.
//   WriteMediaParameter: the media name follows the parameters as a record
//     23h of 60 bytes. Request field "name" (60 bytes, zero padded).
//   MediaInfo: the answer announces exactly the family's bank count; any
//     other count fits no form. Reply field: "replyField".
//   DefaultMediaInfo: the defaults are a block of 30 bytes in "reply
//     field". A block two bytes short fits too, its last two bytes then
//     being the ";" FF.
//   QueryWarningInformation, QueryInkCartridgeInfo: this family's status
//     queries.
//   PaperPath, MediaFeedAdjustment, InkSlotState: not in this family
//     (NoSuchCommand).
// Holds only its bank count; may be used from any thread.
class EscpCommandSpecH41 : public EscpCommandSpec {
public:
    // banks: the family's bank count, which the media list's answer gives.
    // Throws as EscpCommandSpec's constructor.
    explicit EscpCommandSpecH41(int banks) : EscpCommandSpec(banks) {}

    EscpPack<RemoteDefine> PaperPath() const override;
    EscpPack<RemoteDefine> Cleaning() const override;
    EscpPack<D4Define> Preheat() const override;
    EscpPack<D4Define> WriteMediaParameter() const override;
    EscpPack<D4Define> MediaFeedAdjustment() const override;
    EscpPack<D4Define> DefaultMediaInfo() const override;
    EscpPack<D4Define> InkSlotState() const override;

    EscpPack<RemoteDefine> CleanHeadExtended() const override;
    EscpPack<D4Define> QueryWarningInformation() const override;
    EscpPack<D4Define> QueryInkCartridgeInfo() const override;

private:
    // The query of function, whose answer's field is field.
    static EscpPack<D4Define> StatusQuery(unsigned char function, ElementName field);
};

}  // namespace ESCP
