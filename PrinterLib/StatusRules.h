#pragma once

#include <string>
#include <utility>
#include <vector>

namespace PrinterLib {

// How a family's printers fill the records a StatusReply decodes: the
// counts, codes and maps that differ from family to family. A reply is made
// with one and reads it on every decode, so it must outlive every reply made
// with it (a family's rules live as long as the family; the neutral rules
// for ever). Only read after construction, from any thread.
//
// A default-constructed value is neutral: it accepts no ink list and no
// tank, marks nothing, and decodes no heater, so a reply that knows no
// family reports none of those records.
struct StatusRules {
    // Accepts any number of tanks.
    static constexpr int kAnyCount = -1;
    // A code no printer sends.
    static constexpr int kNoCode = -1;

    // Record 0Fh: a size byte, then one entry per ink. The entry count is
    // the data length, the size byte included, divided by the entry size.
    struct Inks {
        // The entry counts of a usable ink list.
        std::vector<int> counts;
        // A list of a count not in counts still gets its entries' values, in
        // record order; otherwise its entries stay zero.
        bool valuesOfRefusedCount = false;
        // Warning code first + j marks ink entry j low, up to last.
        int lowWarningFirst = kNoCode;
        int lowWarningLast = kNoCode;
        // With status Error and this error code, a missing or unknown ink
        // is reported unlocked.
        int unlockErrorCode = kNoCode;
        // Empty: the list keeps the record's order. Otherwise entry j of the
        // record is list position order[j]; its warning code and its ink
        // slot state follow it. REQUIRES: as many positions as every count
        // of counts, each once.
        std::vector<int> order;
        // Remain 's' marks the ink "initializer" (otherwise it is a level).
        bool initializer = false;
        // An ink slot state 0 marks the ink of that slot "standby".
        bool standby = false;
        // An entry whose colour name code is this one is being cleaned.
        int cleaningColorName = kNoCode;
        // The ink slot states a new reply holds: this many states 0.
        int initialSlotStates = 0;

        // Entries longer than this make the list unusable; kAnyCount: any
        // size (an entry's values beyond its first six are not kept).
        int maxEntrySize = kAnyCount;
    };

    // Record 0Dh: one value byte per tank.
    struct Tanks {
        // The tank count of a usable list, or kAnyCount.
        int count = 0;
        int lowWarning = kNoCode;
        int endError = kNoCode;
        int unknownError = kNoCode;
        // The tank value carries the letter codes 'i' (unknown) and 's'
        // (initializer).
        bool valueCodes = false;
    };

    // Record 2Eh: unit, setting and current temperature, heating bit.
    struct Heater {
        // The family's printers report a heater (and its status member).
        bool present = false;
        // A setting byte that gives this state whatever else the record
        // says, e.g. {1, HeaterInfo::Off}.
        std::vector<std::pair<int, int>> settingStates;
        // A current temperature of 0 leaves the state unknown.
        bool zeroCurrentUnknown = false;
        // The status JSON's name of each state; any other is "unknown".
        std::vector<std::pair<int, std::string>> stateNames;
    };

    Inks inks;
    Tanks tanks;
    Heater heater;
    // Record 3Fh needs this many data bytes to be read; never fewer than
    // the 12 its values are read from.
    int mediaRecordMin = 12;

    // The neutral rules of a reply made without a family.
    static const StatusRules& Neutral();
};

}  // namespace PrinterLib
