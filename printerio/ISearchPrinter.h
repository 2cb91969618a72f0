#pragma once

#include <functional>
#include <string>
#include <vector>

#include "printerio/PrinterVO.h"
#include "support/PIOErr.h"

namespace printerIO {

// The printer search: USB and the LAN, through the communication library.
class ISearchPrinter {
public:
    // Searches for 5000 ms, asking the given addresses and every address the
    // printers table holds (each over IPv4 and IPv6), never by broadcast:
    // broadcast is not used. Every printer found of a supported model is recorded in the
    // printers table; onFound receives every printer found, once, on the
    // calling thread, before Search returns. One search at a time: a second
    // caller waits.
    //
    // BadArguments without onFound (nothing started); Fatal when the
    // communication library cannot start the search (onFound not called).
    static PIOErr Search(const std::function<void(std::vector<PrinterVO>&&)>& onFound,
                         const std::vector<std::string>& ipv4Addresses,
                         const std::vector<std::string>& ipv6Addresses, bool broadcast);
};

}  // namespace printerIO
