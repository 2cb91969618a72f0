/*
 * Joins built commands into one byte sequence with combined flags.
 */
#include "escp/EscpCommand.h"

EscpCommand& EscpCommand::Append(const EscpCommand& next) {
    bytes.insert(bytes.end(), next.bytes.begin(), next.bytes.end());
    flags |= next.flags;
    return *this;
}
