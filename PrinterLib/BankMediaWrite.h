#pragma once

#include <picojson.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/PIOErr.h"

namespace PrinterLib {

// What a media-settings request writes to one bank, encoded whole before
// anything is sent, so that bad content never leaves a bank half written.
struct BankMediaWrite {
    using Bytes = std::vector<unsigned char>;

    std::uint8_t bank = 0;
    bool reset = false;           // initialise the bank first
    bool resetOnly = false;       // "reset" was the bank object's only member
    Bytes parameters;             // the media items of the first parameter write
    Bytes pressureRoller;         // the single item of the second parameter write
    std::optional<Bytes> backup;  // "MediaTable" decoded; none: not written

    // Whether every member name of request is "version" or a bank number
    // "1" to bankCount as decimal text without leading zeros.
    static bool HasOnlyBankMembers(const picojson::object& request, int bankCount);

    // The writes of request's banks in ascending bank order. BadArguments,
    // writes partly filled, when a bank member is no object, a needed
    // member is missing or of the wrong type, a number is not finite, the
    // media name does not fit its one-byte length, or "MediaTable" is no
    // valid Base64 text. withColorShading: the model has the colour shading
    // reduction item, which is then needed and written.
    // REQUIRES: HasOnlyBankMembers(request, bankCount).
    static PIOErr Decode(const picojson::object& request, int bankCount, bool withColorShading,
                         std::vector<BankMediaWrite>& writes);
};

}  // namespace PrinterLib
