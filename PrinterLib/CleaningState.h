#pragma once

namespace PrinterLib {

// The cleaning values that travel with a status reply.
struct CleaningState {
    int cleaningTime = 0;    // seconds, from the cleaning-time record
    int aux = 0;             // carried from reply to reply
    int elapsedSeconds = 0;  // since the cleaning started

    bool operator==(const CleaningState& o) const {
        return cleaningTime == o.cleaningTime && aux == o.aux && elapsedSeconds == o.elapsedSeconds;
    }
    bool operator!=(const CleaningState& o) const { return !(*this == o); }
};

}  // namespace PrinterLib
