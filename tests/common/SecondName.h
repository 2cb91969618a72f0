#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/Files.h"
#include "tests/common/Scratch.h"

namespace testutil {

// A private file of root's (mode 0600, known contents) outside every
// directory the agent shares. Where the kernel's link protection is off
// (fs.protected_hardlinks=0) any user can give such a file a second name in
// a shared directory, and with it on, any file the user may write; the tests
// run as root and make that name themselves. Whatever the agent does at the
// second name must leave the file's mode, owner and contents as they were.
class SecondNamedFile {
public:
    explicit SecondNamedFile(const std::string& contents = "root's own\n")
        : dir_(MakeScratchDirectory("verrin-second-name")), file_(dir_ / "private") {
        std::ofstream(file_.string(), std::ios::binary) << contents;
        if (::chmod(file_.c_str(), 0600) != 0) std::abort();
        initial_ = State();
    }
    ~SecondNamedFile() {
        boost::system::error_code ec;
        boost::filesystem::remove_all(dir_, ec);
    }
    SecondNamedFile(const SecondNamedFile&) = delete;
    SecondNamedFile& operator=(const SecondNamedFile&) = delete;

    const boost::filesystem::path& Path() const { return file_; }
    // Gives the file the name `at`.
    void LinkAt(const boost::filesystem::path& at) const {
        boost::filesystem::create_hard_link(file_, at);
    }
    // Its mode, owner and contents.
    std::string State() const {
        struct stat st {};
        if (::lstat(file_.c_str(), &st) != 0) return "missing";
        std::ostringstream state;
        state << std::oct << (st.st_mode & 07777) << " uid " << std::dec << st.st_uid << " "
              << ReadFile(file_);
        return state.str();
    }
    // State() when it was made.
    const std::string& Initial() const { return initial_; }

private:
    boost::filesystem::path dir_;
    boost::filesystem::path file_;
    std::string initial_;
};

}  // namespace testutil
