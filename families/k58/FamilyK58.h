#pragma once

#include "PrinterLib/Family.h"

namespace PrinterLib {

// The K58 family: the VT-K58000 and VT-K63000 models; 50 media banks, each
// announced in the media list and read as the model the device ID names; a
// preheat of an idle printer whose answer is matched as a write's; one
// printer-information section. Its catalogue is EscpCommandSpecK58, its
// sequence VerrinSequenceK58, its status replies StatusReplyK58. Both
// models report their ink slot states, read after the error details.
class FamilyK58 : public Family {
public:
    FamilyK58();

    std::unique_ptr<ESCP::EscpCommandSpec> NewCatalogue() const override;
    // A VerrinSequenceK58.
    std::unique_ptr<VerrinSequence> NewSequence() const override;
    // A StatusReplyK58.
    boost::shared_ptr<StatusReply> NewStatusReply() const override;
};

}  // namespace PrinterLib
