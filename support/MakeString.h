#pragma once

#include <sstream>
#include <string>
#include <utility>

#include "support/PIOErr.h"
#include "support/String.h"

// Streams every argument, in order and without separators, into one text.
// A null C string puts the stream in its bad state, so nothing after it is
// written. Paths are written quoted, with '&' as escape character.
template <typename... Args>
std::string MakeString(Args&&... args) {
    std::stringstream ss;
    (ss << ... << std::forward<Args>(args));
    return ss.str();
}
