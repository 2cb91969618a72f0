#include "PrinterLib/StatusReplyLight.h"

#include "PrinterLib/StatusRecordId.h"

namespace PrinterLib {

namespace {

constexpr int kDataStart = 2;  // after id and len

}  // namespace

int StatusReplyLight::GetStatusCode() const {
    int len = 0;
    const uint8_t* record = FindRecord(StatusRecordId::Status, &len);
    return record && len > 0 ? record[kDataStart] : static_cast<int>(STATUS_CODE_Undefined);
}

int StatusReplyLight::GetErrorCode() const {
    int len = 0;
    const uint8_t* record = FindRecord(StatusRecordId::Error, &len);
    return record && len > 0 ? record[kDataStart] : static_cast<int>(STATUS_CODE_Offline);
}

PIOErr StatusReplyLight::GetSerialNumber(std::string& out) const {
    out.clear();
    // One walk for a record with text; a second only to tell an empty record from none.
    if (FindRecordText(StatusRecordId::SerialNumber, out) ||
        FindRecord(StatusRecordId::SerialNumber)) {
        return PIOErr::OK;
    }
    return PIOErr::PrinterReply;
}

}  // namespace PrinterLib
