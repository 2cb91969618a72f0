#include "support/PIOErr.h"

const char* PIOErrText(PIOErr err) {
    switch (err) {
#define VERRIN_PIOERR_CASE(name) \
    case PIOErr::name:           \
        return "PIOErr::" #name;
        VERRIN_PIOERR_CASE(PrinterUnnecessary)
        VERRIN_PIOERR_CASE(OK)
        VERRIN_PIOERR_CASE(BadArguments)
        VERRIN_PIOERR_CASE(BadMemory)
        VERRIN_PIOERR_CASE(OutOfRange)
        VERRIN_PIOERR_CASE(NoFile)
        VERRIN_PIOERR_CASE(FileAlreadyExists)
        VERRIN_PIOERR_CASE(NotOpen)
        VERRIN_PIOERR_CASE(EOFErr)
        VERRIN_PIOERR_CASE(PermissionDenied)
        VERRIN_PIOERR_CASE(Timeout)
        VERRIN_PIOERR_CASE(Sequence)
        VERRIN_PIOERR_CASE(ServerBusy)
        VERRIN_PIOERR_CASE(BadCommand)
        VERRIN_PIOERR_CASE(NoData)
        VERRIN_PIOERR_CASE(WriteFile)
        VERRIN_PIOERR_CASE(InvalidFormat)
        VERRIN_PIOERR_CASE(Shutdown)
        VERRIN_PIOERR_CASE(NotFound)
        VERRIN_PIOERR_CASE(CommunicationErr)
        VERRIN_PIOERR_CASE(AlreadyInUse)
        VERRIN_PIOERR_CASE(TooLarge)
        VERRIN_PIOERR_CASE(InsufficientFreeSpace)
        VERRIN_PIOERR_CASE(PrinterReply)
        VERRIN_PIOERR_CASE(PrinterOffline)
        VERRIN_PIOERR_CASE(PrinterBusy)
        VERRIN_PIOERR_CASE(PrinterNotSupported)
        VERRIN_PIOERR_CASE(PrinterNotExists)
        VERRIN_PIOERR_CASE(PrinterModeInvalid)
        VERRIN_PIOERR_CASE(RequestPassword)
        VERRIN_PIOERR_CASE(IncorrectPassword)
        VERRIN_PIOERR_CASE(ConflictLogIn)
        VERRIN_PIOERR_CASE(NotImplemented)
        VERRIN_PIOERR_CASE(Fatal)
#undef VERRIN_PIOERR_CASE
    }
    return "Implementation error";
}

std::ostream& operator<<(std::ostream& os, const PIOErr& err) { return os << PIOErrText(err); }
