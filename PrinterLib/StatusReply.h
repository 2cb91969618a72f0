#pragma once

#include <string>

#include "PrinterLib/IStatusReply.h"

namespace PrinterLib {

// The status reply kept in the printer data. A published reply is never
// changed in place: a new one is built and swapped in.
class StatusReply : public IStatusReply {
public:
    // No body, read result Sequence, status text "Offline", no media bank.
    StatusReply();

    // Copies other's body and state.
    void Assign(const StatusReply& other, const int& readResult);

    // Data byte 0 of the first record 01h; Offline without one.
    int GetStatusCode() const override;
    const std::string& GetStatusText() const { return statusText_; }
    void SetStatusText(const std::string& text) { statusText_ = text; }
    // The bank of the media record; -1 when there is none.
    int GetCurrentBank() const { return currentBank_; }

private:
    std::string statusText_;
    int currentBank_;
};

// The status texts the agent reports.
extern const std::string StatusTextOffline;
extern const std::string StatusTextUpdating;

}  // namespace PrinterLib
