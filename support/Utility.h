#pragma once

// The operating system's id of this process.
int GetProcessId();
