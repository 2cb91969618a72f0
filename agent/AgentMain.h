#pragma once

#include "PrinterLib/Family.h"

// The agent program for printers of family: argv[1] printer name, argv[2]
// decimal flag word, argv[3] optional identity (both names percent-encoded).
// Returns the exit status: 0 after a normal shutdown, -1 when arguments are
// missing. At shutdown the printer sequences are stopped and both request
// runners get 10 s together to end; when one is still running then, the
// process ends at once with status 0 after its last log line instead of
// returning. family must stay alive until the process ends.
int AgentMain(int argc, char** argv, const PrinterLib::Family& family);
