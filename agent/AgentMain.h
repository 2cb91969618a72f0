#pragma once

#include "PrinterLib/Family.h"

// The agent program for printers of family: argv[1] printer name, argv[2]
// decimal flag word, argv[3] optional identity (both names percent-encoded).
// Returns the exit status: 0 after a normal shutdown, -1 when arguments are
// missing. family must stay alive until the process ends.
int AgentMain(int argc, char** argv, const PrinterLib::Family& family);
