#pragma once

#include <string>
#include <vector>

#include "PrinterLib/PrinterInfoValue.h"
#include "support/String.h"

namespace PrinterLib {

// One printer found by the printer search or read from the dummy-printer
// file. A plain value: copyable.
struct SearchedPrinterInfo {
    zelko::String id;                 // the printer name (the facade's id)
    PrinterInfoValue value;           // a copy of the facade's printer data
    int flags = 0;                    // the facade's flags word after the search; 0 for dummies
    bool opened = false;              // opened and its firmware version read during this search
    bool refreshed = false;           // reset for this search, or no firmware version known
    zelko::String connection;         // the found connection text, or the name
    std::vector<std::string> extras;  // the found printer's strings, unchanged
};

}  // namespace PrinterLib
