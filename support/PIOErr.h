#pragma once

#include <cstdint>
#include <ostream>

// Result of every printer operation; 0 is success. A reply carries it as
// "result". Log lines show it only through operator<<, never as a number.
enum PIOErr : std::int32_t {
    PrinterUnnecessary = 101,
    OK = 0,
    BadArguments = -1,
    BadMemory = -2,
    OutOfRange = -3,
    NoFile = -4,
    FileAlreadyExists = -5,
    NotOpen = -6,
    EOFErr = -7,
    PermissionDenied = -8,
    Timeout = -9,
    Sequence = -10,
    ServerBusy = -11,
    BadCommand = -12,
    NoData = -13,
    WriteFile = -14,
    InvalidFormat = -15,
    Shutdown = -16,
    NotFound = -17,
    CommunicationErr = -18,
    AlreadyInUse = -19,
    TooLarge = -20,
    InsufficientFreeSpace = -21,
    PrinterReply = -101,
    PrinterOffline = -102,
    PrinterBusy = -103,
    PrinterNotSupported = -104,
    PrinterNotExists = -105,
    PrinterModeInvalid = -106,
    RequestPassword = -107,
    IncorrectPassword = -108,
    ConflictLogIn = -109,
    NotImplemented = -10000,
    Fatal = -100000,
};

// Writes "PIOErr::<name>", or "Implementation error" for a value without a
// name (the communication library's own codes among them). No line end.
std::ostream& operator<<(std::ostream& os, const PIOErr& err);

// The text operator<< writes, for callers that need it without a stream.
const char* PIOErrText(PIOErr err);
