#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/common/Scratch.h"

namespace testutil {

// Moves the calling process into a mount namespace of its own, every mount
// private to it; false, with what failed in `error`, otherwise. REQUIRES:
// root, and a process with one thread (see PrivateMount).
inline bool UnshareMounts(std::string& error) {
    const char* step = nullptr;
    if (::unshare(CLONE_NEWNS) != 0) {
        step = "unshare";
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        step = "private /";
    }
    if (step != nullptr) error = std::string(step) + ": " + std::strerror(errno);
    return step == nullptr;
}

// A file system of the test's own, mounted in a mount namespace private to
// the calling process: tmpfs, or ext4 on a loop image. How a directory is
// ordered and kept differs between the two (ext4 lists in hash order and
// never shrinks a directory), and where the machine's temp directory lies
// decides neither. The namespace ends with the process, and the mount with
// it.
//
// REQUIRES: root, and a process with one thread (unshare refuses a mount
// namespace to a process whose threads share its file-system state): run it
// in a fresh process (FreshProcess.h) before any thread starts.
class PrivateMount {
public:
    enum class Type { kTmpfs, kExt4 };

    explicit PrivateMount(Type type) : scratch_(MakeScratchDirectory("verrin-mount")) {
        path_ = scratch_ / "mnt";
        boost::filesystem::create_directory(path_);
        mounted_ = Mount(type);
    }
    ~PrivateMount() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        boost::system::error_code ec;
        boost::filesystem::remove_all(scratch_, ec);
    }
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

    static const char* NameOf(Type type) { return type == Type::kTmpfs ? "tmpfs" : "ext4"; }

    bool Ok() const { return mounted_; }
    // What failed, when !Ok().
    const std::string& Error() const { return error_; }
    // The mounted file system's root.
    const boost::filesystem::path& Path() const { return path_; }

private:
    bool Mount(Type type) {
        if (!UnshareMounts(error_)) return false;
        if (type == Type::kExt4) return MountExt4();
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=4g,mode=0755") != 0) {
            return Fail("tmpfs");
        }
        return true;
    }
    // A sparse image, room for millions of names: the tests that need ext4
    // make and remove many.
    bool MountExt4() {
        const boost::filesystem::path image = scratch_ / "image";
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, off_t{4} << 30) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized) return Fail("image");
        if (!Run("mkfs.ext4 -q -F -N 1000000 " + image.string())) return false;
        return Run("mount -o loop " + image.string() + " " + path_.string());
    }
    bool Run(const std::string& command) {
        const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
        if (status == 0) return true;
        error_ = command + ": status " + std::to_string(status);
        return false;
    }
    // False, with what failed.
    bool Fail(const char* step) {
        error_ = std::string(step) + ": " + std::strerror(errno);
        return false;
    }

    boost::filesystem::path scratch_;
    boost::filesystem::path path_;
    bool mounted_ = false;
    std::string error_;
};

// The kernel's hard-link protection as this process sees it: a file of the
// test's own bound over /proc/sys/fs/protected_hardlinks, reading what was
// last set. The kernel's own setting is never touched, and the bind goes
// with the view (and with the namespace). REQUIRES: a mount namespace
// private to the process (UnshareMounts, or a live PrivateMount).
class LinkProtectionView {
public:
    explicit LinkProtectionView(const std::string& text)
        : scratch_(MakeScratchDirectory("verrin-links")), file_(scratch_ / "protected_hardlinks") {
        Set(text);
        bound_ = ::mount(file_.c_str(), kSetting, nullptr, MS_BIND, nullptr) == 0;
        if (!bound_) error_ = std::string("bind ") + kSetting + ": " + std::strerror(errno);
    }
    ~LinkProtectionView() {
        if (bound_) ::umount2(kSetting, MNT_DETACH);
        boost::system::error_code ec;
        boost::filesystem::remove_all(scratch_, ec);
    }
    LinkProtectionView(const LinkProtectionView&) = delete;
    LinkProtectionView& operator=(const LinkProtectionView&) = delete;

    bool Ok() const { return bound_; }
    const std::string& Error() const { return error_; }
    // What the setting reads from now on ("1\n" for protection, "0\n"
    // without), written over the same file.
    void Set(const std::string& text) const {
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        if (!written) std::abort();
    }

private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_hardlinks";

    boost::filesystem::path scratch_;
    boost::filesystem::path file_;
    bool bound_ = false;
    std::string error_;
};

}  // namespace testutil
