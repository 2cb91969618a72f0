#pragma once

#include "escp/EscpCommandSpec.h"

namespace ESCP {

// The H41 catalogue: the common forms but for a head cleaning with four
// data bytes (also behind Cleaning, so the common cleaning sends it), a
// parameter write followed by the 60-byte media name record, a media list
// of exactly fifty change bytes, a default-media block of 30 bytes, the
// warning and ink-cartridge queries, and a preheat whose "BUSY" answer is
// known. The paper path, the media feed adjustment and the ink slot query
// are not in this family. Stateless; may be used from any thread.
class EscpCommandSpecH41 : public EscpCommandSpec {
public:
    EscpCommandSpecH41() = default;

    EscpPack<RemoteDefine> PaperPath() const override;
    // The extended head cleaning.
    EscpPack<RemoteDefine> Cleaning() const override;
    EscpPack<D4Define> Preheat() const override;
    // Request fields: "m2", "parameterField", "name" (60 bytes).
    EscpPack<D4Define> WriteMediaParameter() const override;
    EscpPack<D4Define> MediaFeedAdjustment() const override;
    // Reply field: "replyField", the fifty change bytes.
    EscpPack<D4Define> MediaInfo() const override;
    // Request field: "m2". Reply fields: "m1", "m2", "ndLndH", "reply field"
    // (30 bytes; a block two bytes short holds the terminator at its end).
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
