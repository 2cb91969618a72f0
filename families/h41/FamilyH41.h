#pragma once

#include <memory>

#include "PrinterLib/Family.h"

namespace PrinterLib {

// The H41 family: the VT-H4100, whose traits (media tables, status sheet)
// also serve the empty or an unknown model name; 50 media banks; a preheat
// in any status whose answer is matched as a write's; one
// printer-information section. Its own catalogue, sequence and status
// reply.
class FamilyH41 : public Family {
public:
    FamilyH41();

    std::unique_ptr<ESCP::EscpCommandSpec> NewCatalogue() const override;
    std::unique_ptr<VerrinSequence> NewSequence() const override;
    boost::shared_ptr<StatusReply> NewStatusReply() const override;
};

}  // namespace PrinterLib
