#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/String.h"

namespace printerIO {

// One printer found by the printer search, as handed to the search's caller.
// A plain value: copyable and movable.
class PrinterVO {
public:
    // connectionType values.
    static constexpr std::int32_t kLan = 257;
    static constexpr std::int32_t kUsb = 258;
    static constexpr std::int32_t kUsbWithoutVendorInterface = 290;

    PrinterVO() = default;
    PrinterVO(const PrinterVO&) = default;
    PrinterVO(PrinterVO&&) = default;
    virtual ~PrinterVO() = default;
    PrinterVO& operator=(PrinterVO&&) = default;
    PrinterVO& operator=(const PrinterVO&) = default;

    zelko::String id;     // the printer's identity text, used as its name
    zelko::String model;  // the printer's model text
    std::int32_t connectionType = 0;
    zelko::String address;  // LAN: the printer's address; USB: empty
    bool refresh = false;   // the consumer re-reads what it knows of the printer
    zelko::String alias;    // used in place of id when not empty
    std::vector<std::string> texts;
};

}  // namespace printerIO
