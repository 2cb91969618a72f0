#pragma once

#include <stdio.h>

#include <string>

namespace testutil {

// Runs a shell command line and returns what it wrote to standard output,
// without trailing line ends. REQUIRES: the line quotes its own arguments.
inline std::string CommandOutput(const std::string& commandLine) {
    std::string out;
    if (FILE* p = ::popen(commandLine.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace testutil
