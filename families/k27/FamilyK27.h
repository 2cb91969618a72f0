#pragma once

#include "PrinterLib/Family.h"

namespace PrinterLib {

// The K27 family: the VT-K2700 model and its three H ink sets, which share
// their media tables and status rules and differ only in their status
// sheets; 10 media banks. Its catalogue and sequence are its own.
class FamilyK27 : public Family {
public:
    FamilyK27();

    std::unique_ptr<ESCP::EscpCommandSpec> NewCatalogue() const override;
    std::unique_ptr<VerrinSequence> NewSequence() const override;
};

}  // namespace PrinterLib
