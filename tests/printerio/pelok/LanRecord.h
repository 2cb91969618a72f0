#pragma once

#include <string>

#include "printerio/pelok/PIF_PRINTER.h"

namespace testutil {

// A LAN printer's connection record as the library keeps it: the maker, the
// model, the address and the identity given, every other field as a fresh
// record has it.
inline _tagPIF_PRINTER_ LanRecord(const std::string& address, const std::string& identity,
                                  const std::string& model = "VT-K4700 Series") {
    _tagPIF_PRINTER_ r;
    r.kind = _tagPIF_PRINTER_::kLibraryKind;
    r.interfaceType = PifInterface::kIpv4;
    SetPifText(r.manufacturer, "ZELKO");
    SetPifText(r.model, model);
    SetPifText(r.address, address);
    SetPifText(r.identity, identity);
    return r;
}

}  // namespace testutil
