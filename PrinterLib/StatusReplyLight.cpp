#include "PrinterLib/StatusReplyLight.h"

namespace PrinterLib {

int StatusReplyLight::GetStatusCode() const {
    int len = 0;
    const uint8_t* record = FindRecord(0x01, &len);
    return record && len > 0 ? record[2] : STATUS_CODE_Undefined;
}

}  // namespace PrinterLib
