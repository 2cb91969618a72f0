#pragma once

#include "PrinterLib/IStatusReply.h"

namespace PrinterLib {

// The status reply read when a printer is opened, to learn its serial
// number before anything else is known.
class StatusReplyLight : public IStatusReply {
public:
    // Data byte 0 of the first record 01h; Undefined without one. Computed
    // on each call, so a shared reply is never written.
    int GetStatusCode() const override;
    // Data byte 0 of the first record 02h; Offline without one.
    int GetErrorCode() const override;
    // The text of the first record 40h up to its first zero byte;
    // PrinterReply without one.
    PIOErr GetSerialNumber(std::string& out) const override;
};

}  // namespace PrinterLib
