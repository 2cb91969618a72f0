#pragma once

#include <cstdint>
#include <vector>

#include "support/String.h"

// How a built command travels to the printer.
enum class CommandType : int {
    Reply = 0,   // a reply form; also the type of an empty reply buffer
    Escp = 1,    // plain ESC/P bytes
    Remote = 2,  // a remote-mode command
    D4 = 3,      // a command on the IEEE 1284.4 control channel
    Snmp = 4,    // a complete SNMP message made by its sender
};

// A built command, or (empty, type Reply) the buffer a reply is read into.
// A plain value.
struct EscpCommand {
    std::vector<unsigned char> bytes;
    CommandType type = CommandType::Reply;
    std::uint64_t flags = 0;  // send options of the define; read by the I/O layer
    zelko::String text;       // empty in every command this layer builds

    // Joins next behind this command: its bytes are appended and its flags
    // ORed in; the type stays this command's.
    EscpCommand& Append(const EscpCommand& next);
};
