#pragma once

#include <cstddef>
#include <vector>

#include "PrinterLib/MediaItem.h"
#include "escp/EscpCommandSpec.h"
#include "escp/EscpWire.h"

namespace PrinterLib {

// What a bank write sends after the bank's optional initialisation, in the
// order of a family's steps.
enum class SetMediaStep {
    Parameters,  // the items of MediaTables::write (and the name field)
    Separate,    // each item of MediaTables::separate in a parameter write of its own
    Backup,      // the decoded "MediaTable", when the bank has one
    // Copies the adjustment of bank "sourceAdjustData" (a number, another
    // bank) into the bank; no copy without one.
    CopyAdjustment,
};

// One model's media items and how its banks are written: the data the
// common media reads and SetMedia run on. A family defines these in its
// own folder and hands them out through its model traits; they are only
// read after construction.
struct MediaTables {
    std::vector<MediaItem> bank;      // a bank's parameters, in lookup order
    std::vector<MediaItem> defaults;  // a base medium's defaults ("BaseMedia" is the reply's)
    std::vector<MediaItem> write;     // the parameter write, in write order
    std::vector<MediaItem> separate;  // written one by one after it; a failure does not stop
    int numbered = 0;                 // the count of values of a Numbered item
    // Bytes of the parameter write's "name" field that take "MediaName"
    // (cut or padded); 0: the write has no such field.
    std::size_t nameField = 0;
    // The size of that field on every printer whose write has one.
    static constexpr std::size_t kNameField = ESCP::Wire::Extended::kMediaNameSize;
    std::vector<SetMediaStep> steps;  // per bank, after the initialisation
    std::vector<int> baseMedia;       // the base media "all" stands for

    // -- Request and reply checks a family asks for beyond the common ones.
    // When set: a bank number asked for outside 1 to the bank count, a base
    // medium outside 0 to 255, or a written number outside what its width
    // holds (after dropping the fraction) is a bad request.
    bool strictRequests = false;

    // The catalogue entry that reads a base medium's defaults.
    using DefaultsCommand = ESCP::EscpPack<ESCP::D4Define> (ESCP::EscpCommandSpec::*)() const;
    DefaultsCommand defaultsCommand = &ESCP::EscpCommandSpec::DefaultMediaInfo;
    // False: the write of a bank is not known for the model, so SetMedia
    // refuses it (PrinterNotSupported) before anything is sent.
    bool writable = true;
};

}  // namespace PrinterLib
