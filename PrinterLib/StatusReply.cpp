#include "PrinterLib/StatusReply.h"

namespace PrinterLib {

const std::string StatusTextOffline = "Offline";
const std::string StatusTextUpdating = "Updating";

StatusReply::StatusReply() : statusText_(StatusTextOffline), currentBank_(-1) {}

void StatusReply::Assign(const StatusReply& other, const int& readResult) {
    if (&other == this) return;
    SetReply(other, readResult);
    statusText_ = other.statusText_;
    currentBank_ = other.currentBank_;
}

int StatusReply::GetStatusCode() const {
    int len = 0;
    const uint8_t* record = FindRecord(0x01, &len);
    return record && len > 0 ? record[2] : STATUS_CODE_Offline;
}

}  // namespace PrinterLib
