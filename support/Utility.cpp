#include "support/Utility.h"

#include <unistd.h>

int GetProcessId() { return static_cast<int>(::getpid()); }
