#pragma once

#include "PrinterLib/Family.h"

namespace PrinterLib {

// The K27 family: the VT-K2700 model and its three H ink sets; 10 media
// banks. Its catalogue is its own.
class FamilyK27 : public Family {
public:
    FamilyK27();

    std::unique_ptr<ESCP::EscpCommandSpec> NewCatalogue() const override;
};

}  // namespace PrinterLib
