#pragma once

#include "support/String.h"

// A printer key (the serial number a printer reports, or one taken from a
// request) becomes a file name and an IPC name. It is accepted only as one
// safe path component: no "/", "\" or NUL, not "." or "..", at
// most 128 bytes of UTF-8. An empty key is no key; any other refused key is logged under the
// caller's name.
bool IsSafePrinterKey(const zelko::String& key, const char* caller);
