#pragma once

#include "PrinterLib/Family.h"

namespace PrinterLib {

// The K27 family: the VT-K2700 model and its three H ink sets, which share
// their media tables and status rules and differ only in their status
// sheets; 10 media banks, each announced in the media list; no heater to
// preheat and one printer-information section. Its catalogue is its own,
// its sequence the common one.
class FamilyK27 : public Family {
public:
    FamilyK27();

    std::unique_ptr<ESCP::EscpCommandSpec> NewCatalogue() const override;
};

}  // namespace PrinterLib
