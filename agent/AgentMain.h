#pragma once

// The agent program: argv[1] printer name, argv[2] decimal flag word,
// argv[3] optional identity (both names percent-encoded). Returns the exit
// status: 0 after a normal shutdown, -1 when arguments are missing.
int AgentMain(int argc, char** argv);
