#pragma once

#include <picojson.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "PrinterLib/MediaTables.h"
#include "escp/EscpDefineObjectBase.h"
#include "support/PIOErr.h"

namespace PrinterLib {

// What a media-settings request writes to one bank, encoded whole before
// anything is sent, so that bad content never leaves a bank half written.
struct BankMediaWrite {
    using Bytes = std::vector<unsigned char>;

    std::uint8_t bank = 0;
    bool reset = false;           // initialise the bank first
    bool resetOnly = false;       // "reset" was the bank object's only member
    Bytes parameters;             // the items of the parameter write, in write order
    std::optional<Bytes> name;    // its name field; none: the write has no name field
    std::vector<Bytes> separate;  // one parameter write each, in table order
    std::optional<Bytes> backup;  // a "MediaTable" text decoded; none: not written
    // The bank whose adjustment is copied first; none: no copy.
    std::optional<std::uint8_t> copyFrom;

    // Whether every member name of request is "version" or a bank number
    // "1" to bankCount as decimal text without leading zeros.
    static bool HasOnlyBankMembers(const picojson::object& request, int bankCount);

    // The writes of request's banks in ascending bank order, encoded by
    // tables (its write and separate items, numbered count and name field);
    // a bank member that is no object is skipped. BadArguments, writes
    // partly filled, when a required member is missing or of the wrong
    // type, a number is not finite, a text item does not fit its one-byte
    // length, a "MediaTable" text is no valid Base64 (one of another type
    // is ignored: the bank is written without backup), or (with a copy
    // step) a number "sourceAdjustData" is no bank (one of another type is
    // ignored, and so is the bank's own number); with the tables' strictRequests
    // also when a number, its fraction dropped, is outside what its width
    // holds. The name field takes the first bytes of "MediaName" that fit,
    // never part of a code point.
    // REQUIRES: HasOnlyBankMembers(request, bankCount).
    static PIOErr Decode(const picojson::object& request, int bankCount, const MediaTables& tables,
                         std::vector<BankMediaWrite>& writes);

    // Whether the commands can carry what this write holds, as their length
    // fields count it: the parameter items and each separate write in
    // parameterWrite's "parameterField", the backup in backupWrite's
    // "backupDataField" (ESCP::EscpDefineObjectBase::RoomFor). A write that
    // does not fit is a bad request, found before anything is sent.
    // REQUIRES: both requests have those fields.
    bool FitsCommands(const ESCP::EscpDefineObjectBase& parameterWrite,
                      const ESCP::EscpDefineObjectBase& backupWrite) const;
};

}  // namespace PrinterLib
