// The file systems a bench runs on: a tmpfs and an ext4 file system of a
// loop-mounted sparse image, both mounted in a mount namespace of the bench's
// own below a scratch directory, so nothing depends on what /tmp is and
// nothing is left mounted. Header only: every *_bench.cpp is a program.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Defined by each bench: its name, which its errors and its scratch
// directory go by.
extern const char kProgram[];

// Prints `what` under the bench's name and exits 1.
[[noreturn]] inline void Die(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str());
    std::exit(1);
}

// Dies with `what` and errno's text unless `ok`.
inline void Check(bool ok, const std::string& what) {
    if (!ok) Die(what + ": " + std::strerror(errno));
}

// The scratch directory, and what CleanUp undoes in it.
struct Scratch {
    std::string dir;
    std::vector<std::string> mounts;
    std::vector<std::string> madeFiles;
    std::vector<std::string> madeDirs;
};
inline Scratch scratch;

// Undoes the mounts, then removes the files made, then the directories made,
// the latest first: a bound file goes only once nothing is bound over it.
inline void CleanUp() {
    for (auto m = scratch.mounts.rbegin(); m != scratch.mounts.rend(); ++m) {
        if (::umount2(m->c_str(), 0) != 0) ::umount2(m->c_str(), MNT_DETACH);
    }
    for (const std::string& f : scratch.madeFiles) ::unlink(f.c_str());
    for (auto d = scratch.madeDirs.rbegin(); d != scratch.madeDirs.rend(); ++d) {
        ::rmdir(d->c_str());
    }
}

// Makes the scratch directory, `parent`/<kProgram>.XXXXXX, and has it
// cleaned up at exit with all mounted and made in it.
inline void MakeScratch(const std::string& parent) {
    std::string dir = parent + "/" + kProgram + ".XXXXXX";
    Check(::mkdtemp(dir.data()) != nullptr, "mkdtemp in " + parent);
    scratch.dir = dir;
    scratch.madeDirs.push_back(dir);
    std::atexit(CleanUp);
}

// A new directory in the scratch directory, removed at exit; its path.
inline std::string MakeScratchDir(const std::string& name) {
    const std::string path = scratch.dir + "/" + name;
    Check(::mkdir(path.c_str(), 0700) == 0, "mkdir " + path);
    scratch.madeDirs.push_back(path);
    return path;
}

// Writes `text` to the existing file `path` in one write; whether it all went.
inline bool WriteFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A private mount namespace: as root directly, otherwise inside a user
// namespace of one's own (enough for a tmpfs, not for a loop device). Which
// one, "root" or "user", or empty when neither could be had.
inline std::string PrivateNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    std::string kind;
    if (uid == 0 && ::unshare(CLONE_NEWNS) == 0) {
        kind = "root";
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
               WriteFile("/proc/self/setgroups", "deny") &&
               WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
               WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        kind = "user";
    } else {
        return "";
    }
    Check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "private mounts");
    return kind;
}

// Binds a new file of the scratch directory, `name` holding `text`, over the
// existing file `target` for this namespace only (needs a namespace from
// PrivateNamespace: elsewhere the bind would be the whole host's); CleanUp
// undoes it. What `target` reads is then changed by rewriting the new file,
// never through `target`, which reaches the real file again should the bind
// be gone. The new file's path, or empty with `why` set.
inline std::string BindFileOver(const std::string& ns, const std::string& target,
                                const std::string& name, const std::string& text,
                                std::string& why) {
    if (ns.empty()) {
        why = "no mount namespace";
        return "";
    }
    const std::string file = scratch.dir + "/" + name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    Check(fd >= 0, "make " + file);
    scratch.madeFiles.push_back(file);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    Check(written, "write " + file);
    if (::mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        why = "bind over " + target + ": " + std::strerror(errno);
        return "";
    }
    scratch.mounts.push_back(target);
    return file;
}

// Runs a program found on PATH and waits for it: its wait status, or -1 when
// it could not be started.
inline int RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) Check(errno == EINTR, "waitpid");
    return status;
}

// Whether a status from RunProgram is that of a program that ran and exited 0.
inline bool ExitedZero(int status) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Mounts an ext4 file system of `gib` GiB and `inodes` inodes, in a sparse
// image in the scratch directory; needs `ns` "root" and a loop device. The
// mount point, or empty with `why` set.
inline std::string MountExt4(const std::string& ns, int gib, long inodes, std::string& why) {
    if (ns != "root") {
        why = ns.empty() ? "no mount namespace" : "not root";
        return "";
    }
    const std::string image = scratch.dir + "/ext4.img";
    const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    Check(fd >= 0, "make " + image);
    const bool sized = ::ftruncate(fd, off_t{gib} << 30) == 0;
    const int sizeError = errno;
    ::close(fd);
    if (!sized) {
        ::unlink(image.c_str());
        why = std::string("sparse image: ") + std::strerror(sizeError);
        return "";
    }
    bool made = false;
    // The first mkfs.ext4 that starts decides.
    for (const char* mkfs : {"mkfs.ext4", "/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"}) {
        const int status = RunProgram({mkfs, "-q", "-F", "-N", std::to_string(inodes), image});
        if (status == -1) continue;
        made = ExitedZero(status);
        break;
    }
    const std::string point = MakeScratchDir("ext4");
    // No lazy inode-table zeroing behind what is timed.
    const bool mounted =
        made &&
        ExitedZero(RunProgram({"mount", "-t", "ext4", "-o", "loop,noinit_itable", image, point}));
    // The loop device holds the image from here on and frees it when the
    // mount goes, with this namespace at the latest.
    ::unlink(image.c_str());
    if (!mounted) {
        why = made ? "mount -o loop failed (no loop device?)" : "mkfs.ext4 failed";
        return "";
    }
    scratch.mounts.push_back(point);
    return point;
}

// Mounts a tmpfs of at most `gib` GiB in the scratch directory; needs a
// namespace from PrivateNamespace. The mount point, or empty with `why` set.
inline std::string MountTmpfs(const std::string& ns, int gib, std::string& why) {
    if (ns.empty()) {
        why = "no mount namespace";
        return "";
    }
    const std::string point = MakeScratchDir("tmpfs");
    const std::string options = "size=" + std::to_string(gib) + "g,nr_inodes=16m,mode=0700";
    if (::mount("tmpfs", point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why = std::string("mount tmpfs: ") + std::strerror(errno);
        return "";
    }
    scratch.mounts.push_back(point);
    return point;
}

// The name of the file system `path` is on, for a run where nothing could be
// mounted.
inline std::string FileSystemType(const std::string& path) {
    struct statfs s {};
    if (::statfs(path.c_str(), &s) != 0) return "?";
    switch (static_cast<unsigned long>(s.f_type)) {
        case 0x01021994UL:
            return "tmpfs";
        case 0xEF53UL:
            return "ext4";
        case 0x9123683EUL:
            return "btrfs";
        case 0x58465342UL:
            return "xfs";
        case 0x794C7630UL:
            return "ovl";
        default:
            return "other";
    }
}

}  // namespace bench
