#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

// The user and group (nobody) that tests, as root, give what stands for
// another user's files and directories, and run another user's calls as.
constexpr uid_t kNobody = 65534;

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const boost::filesystem::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The permission bits of `path` (set-ID and sticky bits included), a link
// not followed; 0 when it cannot be looked at.
inline mode_t ModeOf(const boost::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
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

// Every name below dir (links not followed) with its kind, mode and
// content: what another user's directory must still hold after the agent
// has met a link to it.
inline std::map<std::string, std::string> TreeOf(const boost::filesystem::path& dir) {
    std::map<std::string, std::string> tree;
    boost::system::error_code ec;
    for (boost::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        std::ostringstream entry;
        entry << std::oct << (st.st_mode & 07777) << " uid " << std::dec << st.st_uid << " ";
        if (S_ISREG(st.st_mode)) {
            entry << "file " << ReadFile(it->path());
        } else if (S_ISDIR(st.st_mode)) {
            entry << "dir";
        } else if (S_ISLNK(st.st_mode)) {
            entry << "link " << boost::filesystem::read_symlink(it->path()).string();
        } else {
            entry << "other";
        }
        tree[boost::filesystem::relative(it->path(), dir).string()] = entry.str();
    }
    return tree;
}

}  // namespace testutil
