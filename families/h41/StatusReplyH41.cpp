/*
 * Keeps the two byte strings of the H41 status queries and makes the ink list from them. The
 * setters store the bytes undecoded; decoding happens on each request, under the rules held by the
 * base class. Warnings are laid over the decoded cartridges last.
 */
#include "families/h41/StatusReplyH41.h"

namespace PrinterLib {

namespace {

// The warning information starts with two bytes that name no cartridge.
constexpr std::size_t kWarningLead = 2;

}  // namespace

void StatusReplyH41::SetWarningInformation(const std::uint8_t* data, std::size_t length) {
    // Two bytes or fewer leave no warnings, and old ones are dropped. From five bytes, the last
    // three are kept.
    if (data == nullptr || length <= kWarningLead) {
        warningInformation_.clear();
        return;
    }
    warningInformation_.assign(data + kWarningLead, data + length);
}

void StatusReplyH41::SetInkCartridgeInfo(const std::uint8_t* data, std::size_t length) {
    if (data == nullptr) {
        inkCartridgeInfo_.clear();
        return;
    }
    inkCartridgeInfo_.assign(data, data + length);
}

int StatusReplyH41::GetInkCartridgeCount() const {
    // Byte 0 is the entry size; a zero is turned away before the entries are counted.
    if (!HasReply() || inkCartridgeInfo_.empty() || inkCartridgeInfo_[0] == 0) return -1;
    return InkEntryCount(inkCartridgeInfo_.data(), inkCartridgeInfo_.size());
}

PIOErr StatusReplyH41::GetInkCartridges(std::vector<InkInfo>& inks) const {
    if (!HasReply() || inkCartridgeInfo_.empty()) return PIOErr::Sequence;
    const PIOErr result =
        DecodeInkEntries(inkCartridgeInfo_.data(), inkCartridgeInfo_.size(), inks);
    // Returns before the warnings are applied, so a failed decode leaves inks as the decoder left
    // it.
    if (result != PIOErr::OK) return result;
    // A warning byte is a cartridge's number, from 1.
    for (std::uint8_t w : warningInformation_) {
        // With six cartridges, 3 marks inks[2], while 0 and 7 are skipped; a repeated number
        // changes nothing more.
        if (w >= 1 && static_cast<std::size_t>(w) <= inks.size()) {
            inks[w - 1].state.Set(InkStateFlags::Low);
        }
    }
    return PIOErr::OK;
}

PIOErr StatusReplyH41::GetInkInfo(std::vector<InkInfo>& inks) const {
    return GetInkCartridges(inks);
}

bool StatusReplyH41::FamilyValuesEqual(const StatusReply& other) const {
    const auto* theirs = dynamic_cast<const StatusReplyH41*>(&other);
    // A reply of another type counts as having no family bytes.
    if (theirs == nullptr) return warningInformation_.empty() && inkCartridgeInfo_.empty();
    return warningInformation_ == theirs->warningInformation_ &&
           inkCartridgeInfo_ == theirs->inkCartridgeInfo_;
}

void StatusReplyH41::AssignFamilyValues(const StatusReply& other) {
    const auto* theirs = dynamic_cast<const StatusReplyH41*>(&other);
    warningInformation_ = theirs ? theirs->warningInformation_ : Bytes();
    inkCartridgeInfo_ = theirs ? theirs->inkCartridgeInfo_ : Bytes();
}

}  // namespace PrinterLib
