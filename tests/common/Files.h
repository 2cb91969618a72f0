#pragma once

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const boost::filesystem::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in dir, sorted; empty when dir is missing.
inline std::vector<std::string> NamesIn(const boost::filesystem::path& dir) {
    std::vector<std::string> names;
    boost::system::error_code ec;
    for (boost::filesystem::directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testutil
