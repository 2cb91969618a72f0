#include "families/h41/StatusReplyH41.h"

namespace PrinterLib {

namespace {

// The warning information starts with two bytes that name no cartridge.
constexpr std::size_t kWarningLead = 2;
constexpr int kCartridges = 6;

}  // namespace

void StatusReplyH41::SetWarningInformation(const std::uint8_t* data, std::size_t length) {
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
    if (!HasReply() || inkCartridgeInfo_.empty() || inkCartridgeInfo_[0] == 0) return -1;
    return static_cast<int>(inkCartridgeInfo_.size() / inkCartridgeInfo_[0]);
}

PIOErr StatusReplyH41::GetInkCartridges(std::vector<InkInfo>& inks) const {
    if (!HasReply() || inkCartridgeInfo_.empty()) return PIOErr::Sequence;
    const std::size_t entrySize = inkCartridgeInfo_[0];
    // An entry holds at most the values of one InkInfo.
    if (entrySize == 0 || entrySize > static_cast<std::size_t>(InkInfo::kValueCount)) {
        return PIOErr::PrinterReply;
    }
    const int count = GetInkCartridgeCount();
    inks.assign(static_cast<std::size_t>(count), InkInfo());
    if (count != kCartridges) return PIOErr::PrinterReply;
    // The size byte counts in the count, so six entries may end short.
    if (inkCartridgeInfo_.size() < 1 + kCartridges * entrySize) return PIOErr::PrinterReply;
    for (int k = 0; k < kCartridges; ++k) {
        const std::uint8_t* entry = inkCartridgeInfo_.data() + 1 + k * entrySize;
        for (std::size_t j = 0; j < entrySize; ++j) inks[k].values[j] = entry[j];
    }
    for (std::uint8_t w : warningInformation_) {
        if (w >= 1 && w <= kCartridges) inks[w - 1].state.Set(InkStateFlags::Low);
    }
    MarkRemainStates(inks);
    return PIOErr::OK;
}

PIOErr StatusReplyH41::GetInkInfo(std::vector<InkInfo>& inks) const {
    return GetInkCartridges(inks);
}

bool StatusReplyH41::FamilyValuesEqual(const StatusReply& other) const {
    const auto* theirs = dynamic_cast<const StatusReplyH41*>(&other);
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
