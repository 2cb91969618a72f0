#pragma once

#include <cstdint>
#include <functional>

#include "printerio/pelok/PIF_ERR.h"
#include "printerio/pelok/PIF_PRINTER.h"

// Answers of the search callbacks.
namespace PifSearchAnswer {
inline constexpr int kStop = 0;  // stop the whole search
inline constexpr int kGoOn = 1;  // go on
// Any other answer: the LAN search stops reading the current pass's replies
// (the next pass follows), the USB search goes on.
}  // namespace PifSearchAnswer

// A search request, copied by the library. Only the address-list pointers
// are copied: their texts must stay valid and unchanged until the result
// callback has been called with null.
struct _tagPIF_SEARCH_INFO_ {
    // Required. Called once per printer found (the record is valid during
    // the call only), and once with null when the search has ended. It must
    // not start a search.
    std::function<int(const _tagPIF_PRINTER_*)> resultCallback;
    // Optional. Called with a search failure code.
    std::function<int(PIF_ERR)> errorCallback;
    // How long each LAN part searches; 0 or less: the LAN parts return at once.
    std::int32_t searchTimeMs = 0;
    // PifInterface bits: USB, LAN over IPv4, LAN over IPv6.
    std::int32_t flags = 0;
    const char* ipv4Addresses = nullptr;  // space-separated, or null
    const char* ipv6Addresses = nullptr;  // space-separated, or null
    // Also ask 255.255.255.255 (IPv4) or FF02:0:0:0:0:0:0:1 (IPv6).
    bool broadcast = false;
};
