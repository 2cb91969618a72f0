#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PrinterLib/StatusReply.h"

namespace PrinterLib {

// The H41 status: the common status record plus the bytes of the printer's
// warning information and ink-cartridge information, from which, not from
// the ink record, the ink list is made. The two byte strings take part in
// Equals and in the copying Assign (a change of ink level or a low-ink
// warning alone is a change of status). Same threading as StatusReply.
class StatusReplyH41 : public StatusReply {
public:
    using Bytes = std::vector<std::uint8_t>;

    // rules must outlive the reply and its copies.
    explicit StatusReplyH41(const StatusRules& rules) : StatusReply(rules) {}

    // The bytes of the query's field: the warning information is what
    // follows its first two bytes (none when it has no more); the cartridge
    // information is kept whole.
    void SetWarningInformation(const std::uint8_t* data, std::size_t length);
    void SetInkCartridgeInfo(const std::uint8_t* data, std::size_t length);
    // As stored, for carrying them from one reply to the next.
    void AssignWarningInformation(const Bytes& bytes) { warningInformation_ = bytes; }
    void AssignInkCartridgeInfo(const Bytes& bytes) { inkCartridgeInfo_ = bytes; }
    const Bytes& GetWarningInformation() const { return warningInformation_; }
    const Bytes& GetInkCartridgeInfo() const { return inkCartridgeInfo_; }

    // InkEntryCount of the cartridge information; -1 without a body,
    // without cartridge bytes or with an entry size of 0.
    int GetInkCartridgeCount() const;
    // The six cartridges, the cartridge information decoded as an ink
    // record by the rules (DecodeInkEntries); a warning byte w from 1 to 6
    // marks cartridge w "low". Sequence without a body or cartridge bytes;
    // PrinterReply (list untouched) for an entry size of 0 or above six;
    // PrinterReply (list of count empty entries) for any count but six or
    // bytes that end inside the sixth entry.
    PIOErr GetInkCartridges(std::vector<InkInfo>& inks) const;
    // The ink list of the status JSON: the cartridges.
    PIOErr GetInkInfo(std::vector<InkInfo>& inks) const override;

protected:
    bool FamilyValuesEqual(const StatusReply& other) const override;
    void AssignFamilyValues(const StatusReply& other) override;

private:
    Bytes warningInformation_;
    Bytes inkCartridgeInfo_;
};

}  // namespace PrinterLib
