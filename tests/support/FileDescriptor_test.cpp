#include "support/FileDescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "support/Directory.h"
#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/NestedDirectories.h"
#include "tests/common/PrivateMount.h"
#include "tests/common/Scratch.h"
#include "tests/common/SecondName.h"
#include "tests/common/SyscallTrace.h"

namespace fs = boost::filesystem;
using testutil::kNobody;
using zelko::FileDescriptor;

namespace {

// Runs `check` with the kernel's link protection shown on and then off,
// each in a fresh process with a mount namespace of its own, as root; as
// another user, once, with the host's setting.
void ExpectWithAndWithoutLinkProtection(const std::function<void()>& check) {
    if (::geteuid() != 0) return check();
    for (const char* protection : {"1\n", "0\n"}) {
        SCOPED_TRACE(std::string("protected_hardlinks ") + protection);
        testutil::ExpectInFreshProcess([&] {
            std::string error;
            ASSERT_TRUE(testutil::UnshareMounts(error)) << error;
            const testutil::LinkProtectionView view(protection);
            ASSERT_TRUE(view.Ok()) << view.Error();
            check();
        });
    }
}

class FileDescriptorTest : public ::testing::Test {
protected:
    FileDescriptorTest() : dir_(testutil::MakeScratchDirectory("verrin-fd")) {}
    ~FileDescriptorTest() override { fs::remove_all(dir_); }

    fs::path MakeFile(const char* name, const std::string& content, fs::perms mode) const {
        const fs::path path = dir_ / name;
        std::ofstream(path.string()) << content;
        fs::permissions(path, mode);
        return path;
    }

    // The record-lock race below, in dir_.
    void ExpectRecordLockKept() const;

    const fs::path dir_;
};

// Every way the agent opens a file in a shared directory, against a FIFO
// whose other end nobody opens: each would wait for ever without O_NONBLOCK.
TEST_F(FileDescriptorTest, OpenRegularRefusesAFifoWithoutWaiting) {
    const int flagSets[] = {O_RDONLY, O_RDWR, O_WRONLY | O_CREAT | O_TRUNC,
                            O_RDWR | O_APPEND | O_CREAT, O_WRONLY | O_APPEND | O_CREAT};
    const fs::path fifo = dir_ / "planted";
    testutil::PlantFifo(fifo);
    for (const int flags : flagSets) {
        SCOPED_TRACE(flags);
        bool opened = true;
        int error = 0;
        EXPECT_TRUE(testutil::EndsWithoutWaitingOn(fifo, [&] {
            const FileDescriptor fd = FileDescriptor::OpenRegular(fifo.string(), flags, 0666);
            opened = fd.IsOpen();
            error = errno;
        }));
        EXPECT_FALSE(opened);
        EXPECT_TRUE(error == EINVAL || error == ENXIO) << error;
    }
    EXPECT_TRUE(testutil::IsFifo(fifo));
}

TEST_F(FileDescriptorTest, OpenRegularGivesABlockingDescriptorOfARegularFileOnly) {
    const fs::path file = MakeFile("file", "bytes", fs::owner_read | fs::owner_write);
    const FileDescriptor existing = FileDescriptor::OpenRegular(file.string(), O_RDWR | O_APPEND);
    ASSERT_TRUE(existing.IsOpen());
    EXPECT_EQ(::fcntl(existing.Get(), F_GETFL) & O_NONBLOCK, 0) << "writes block as before";
    EXPECT_EQ(::fcntl(existing.Get(), F_GETFL) & O_APPEND, O_APPEND);
    EXPECT_NE(::fcntl(existing.Get(), F_GETFD) & FD_CLOEXEC, 0);

    const FileDescriptor asked = FileDescriptor::OpenRegular(file.string(), O_RDONLY | O_NONBLOCK);
    ASSERT_TRUE(asked.IsOpen());
    EXPECT_NE(::fcntl(asked.Get(), F_GETFL) & O_NONBLOCK, 0) << "kept when the caller asks";

    const FileDescriptor created =
        FileDescriptor::OpenRegular((dir_ / "new").string(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_TRUE(created.IsOpen());
    EXPECT_TRUE(fs::is_regular_file(dir_ / "new"));

    fs::create_directory(dir_ / "sub");
    fs::create_symlink(file, dir_ / "link");
    fs::create_symlink(dir_ / "missing", dir_ / "dangling");
    const struct {
        const char* name;
        int flags;
        int error;
    } refused[] = {
        {"sub", O_RDONLY, EINVAL},
        {"link", O_RDONLY, ELOOP},
        {"dangling", O_WRONLY | O_CREAT | O_TRUNC, ELOOP},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const FileDescriptor fd =
            FileDescriptor::OpenRegular((dir_ / c.name).string(), c.flags, 0666);
        EXPECT_FALSE(fd.IsOpen());
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing")) << "nothing is created through a link";
    EXPECT_EQ(testutil::ReadFile(file), "bytes");
}

TEST_F(FileDescriptorTest, OpenRegularAtOpensInsideTheGivenDirectory) {
    fs::create_directory(dir_ / "sub");
    MakeFile("sub/inside", "x", fs::owner_read | fs::owner_write);
    testutil::PlantFifo(dir_ / "sub" / "fifo");
    const FileDescriptor sub =
        FileDescriptor::OpenNoFollow((dir_ / "sub").string(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(sub.IsOpen());
    EXPECT_TRUE(FileDescriptor::OpenRegularAt(sub.Get(), "inside", O_RDONLY).IsOpen());
    bool opened = true;
    EXPECT_TRUE(testutil::EndsWithoutWaitingOn(dir_ / "sub" / "fifo", [&] {
        opened = FileDescriptor::OpenRegularAt(sub.Get(), "fifo", O_WRONLY | O_APPEND).IsOpen();
    }));
    EXPECT_FALSE(opened);
}

// A file with a second name is not the agent's to use: no way of opening it
// reaches it, a truncating one included, while a file of one link is
// still opened and emptied.
TEST_F(FileDescriptorTest, OpenRegularRefusesAFileWithASecondName) {
    const testutil::SecondNamedFile other;
    other.LinkAt(dir_ / "second");
    const FileDescriptor dir = FileDescriptor::OpenNoFollow(dir_.string(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(dir.IsOpen());
    const struct {
        int flags;
        int error;
    } cases[] = {
        {O_RDONLY, EMLINK},
        {O_RDWR, EMLINK},
        {O_WRONLY | O_CREAT | O_TRUNC, EMLINK},
        {O_RDWR | O_APPEND | O_CREAT, EMLINK},
        {O_WRONLY | O_APPEND | O_CREAT, EMLINK},
        {O_WRONLY | O_CREAT | O_EXCL, EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const FileDescriptor byPath =
            FileDescriptor::OpenRegular((dir_ / "second").string(), c.flags, 0666);
        EXPECT_FALSE(byPath.IsOpen());
        EXPECT_EQ(errno, c.error);
        const FileDescriptor inDir =
            FileDescriptor::OpenRegularAt(dir.Get(), "second", c.flags, 0666);
        EXPECT_FALSE(inDir.IsOpen());
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(other.State(), other.Initial());

    const fs::path own = MakeFile("own", "old bytes", fs::owner_read | fs::owner_write);
    const FileDescriptor emptied =
        FileDescriptor::OpenRegular(own.string(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    EXPECT_TRUE(emptied.IsOpen());
    EXPECT_EQ(testutil::ReadFile(own), "");
}

// This process holds a record lock on a file, and another user keeps
// swapping a second name of it with a file of its own at a name the agent
// opens. Whatever the moment of the swap, the open never reaches the locked
// file for I/O, so no close ends the lock, and the plain file is opened.
// An open is refused for the locked file's second name, or once the name
// kept changing at every look, which takes only swaps faster than the
// looks. The opens go on until the swaps have met them many times (a swap
// between two opens shows as a change of what the name gave): on a loaded
// machine the two threads can run by turns for long stretches, with no swap
// inside any open. As root, with and without the kernel's link protection
// in view (the swapper is root, who may link any file either way).
TEST_F(FileDescriptorTest, ASecondNameSwappedInAtAnyMomentNeverEndsARecordLock) {
    ExpectWithAndWithoutLinkProtection([this] { ExpectRecordLockKept(); });
}

void FileDescriptorTest::ExpectRecordLockKept() const {
    constexpr int kLeastOpens = 20000;
    constexpr int kLeastChanges = 10000;
    constexpr int kMostOpens = 500000;
    const fs::path locked = MakeFile("locked", "held", fs::owner_read | fs::owner_write);
    const FileDescriptor holder = FileDescriptor::OpenNoFollow(locked.string(), O_RDWR);
    ASSERT_TRUE(holder.IsOpen());
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(holder.Get(), F_SETLK, &lock), 0);
    MakeFile("name", "plain", fs::owner_read | fs::owner_write);
    fs::create_hard_link(locked, dir_ / "aside");
    const FileDescriptor dir = FileDescriptor::OpenNoFollow(dir_.string(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(dir.IsOpen());

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) ::renameat2(dir.Get(), "name", dir.Get(), "aside", RENAME_EXCHANGE);
    });
    int opened = 0;
    int refused = 0;
    int reached = 0;
    int changes = 0;
    bool last = false;
    for (int i = 0; i < kMostOpens && (i < kLeastOpens || changes < kLeastChanges); ++i) {
        const FileDescriptor fd =
            FileDescriptor::OpenRegularAt(dir.Get(), "name", O_WRONLY | O_APPEND | O_CREAT, 0666);
        const int error = errno;
        const bool open = fd.IsOpen();
        if (open) {
            ++opened;
            struct stat st {};
            EXPECT_EQ(::fstat(fd.Get(), &st), 0);
            if (st.st_nlink != 1) ++reached;
        } else {
            EXPECT_TRUE(error == EMLINK || error == EAGAIN) << std::strerror(error);
            ++refused;
        }
        if (i > 0 && open != last) ++changes;
        last = open;
    }
    stop = true;
    swapper.join();

    EXPECT_EQ(reached, 0) << "opens of the locked file, of " << opened + refused << " with "
                          << changes << " changes";
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
    // Another process asks who holds the file: still this one.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(locked.c_str(), O_RDWR);
        struct flock asked {};
        asked.l_type = F_WRLCK;
        asked.l_whence = SEEK_SET;
        const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &asked) == 0 && asked.l_type == F_WRLCK &&
                          asked.l_pid == ::getppid();
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the record lock was ended";
    EXPECT_EQ(testutil::ReadFile(locked), "held");
}

// A shared directory for a race, on tmpfs and on ext4, each in a fresh
// process and a mount of its own (links stay within one): the kernel's link
// protection in view reads what it is set to, and "shared", 0777 at the top
// of the mount, is open as the agent opens its directories.
struct SharedMount {
    const testutil::PrivateMount& mount;
    const testutil::LinkProtectionView& view;
    const fs::path& shared;
    const zelko::Directory& dir;
};

// Runs `check` on each file system, the protection in view reading
// `protection` at the start.
void ExpectOnEachFileSystem(const char* protection,
                            const std::function<void(const SharedMount&)>& check) {
    for (const auto type :
         {testutil::PrivateMount::Type::kTmpfs, testutil::PrivateMount::Type::kExt4}) {
        SCOPED_TRACE(testutil::PrivateMount::NameOf(type));
        testutil::ExpectInFreshProcess([&] {
            const testutil::PrivateMount mount(type);
            ASSERT_TRUE(mount.Ok()) << mount.Error();
            const testutil::LinkProtectionView view(protection);
            ASSERT_TRUE(view.Ok()) << view.Error();
            const fs::path shared = mount.Path() / "shared";
            fs::create_directory(shared);
            fs::permissions(shared, fs::all_all);
            const zelko::Directory dir =
                zelko::Directory::OpenPath(shared.string(), mount.Path().string());
            ASSERT_TRUE(dir.IsOpen());
            check({mount, view, shared, dir});
        });
    }
}

// Another user keeps renaming, in turn, a second name of a private file of
// root's and a plain file of its own onto a name the agent opens (for a
// line of its trace, or to widen the file's rights), as fast as it can.
// Once the plain file has replaced the second name, the private file has
// one link again, its own; and inside each such rename the count already
// reads one while the name still leads to the private file, a moment no
// look at the name can tell from the agent's own file. A million calls on
// each file system, in a mount of the test's own (links stay within one),
// never reach the private file. The kernel's link protection is shown off:
// the renamer is root, who may link any file either way, and with the
// protection on the open no longer guards against such a name.
TEST(OneLinkCheckTest, AFileWhoseSecondNameIsRenamedOverIsLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a file system of its own";
    constexpr int kLeastCalls = 1000000;
    constexpr int kLeastRounds = 100000;
    constexpr int kMostCalls = 3000000;
    static const std::string kLine = "agent's line\n";
    ExpectOnEachFileSystem("0\n", [&](const SharedMount& race) {
        const fs::path privateFile = race.mount.Path() / "private";
        std::ofstream(privateFile.string()) << "root's own\n";
        ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
        struct stat victim {};
        ASSERT_EQ(::stat(privateFile.c_str(), &victim), 0);
        const zelko::Directory& dir = race.dir;

        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0};
        std::thread renamer([&] {
            const int at = dir.Get();
            while (!stop) {
                ::linkat(AT_FDCWD, privateFile.c_str(), at, "second", 0);
                ::renameat(at, "second", at, "trace");
                const int plain = ::openat(at, "plain", O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (plain >= 0) ::close(plain);
                ::renameat(at, "plain", at, "trace");
                ++rounds;
            }
        });
        int calls = 0;
        int used = 0;
        int reached = 0;
        int changes = 0;
        bool last = false;
        while (calls < kMostCalls && (calls < kLeastCalls || rounds < kLeastRounds)) {
            bool done = false;
            if (calls % 2 == 0) {
                const FileDescriptor fd =
                    dir.OpenFile("trace", O_WRONLY | O_APPEND | O_CREAT, 0666);
                struct stat st {};
                done = fd.IsOpen() && ::fstat(fd.Get(), &st) == 0;
                if (done && st.st_ino == victim.st_ino) ++reached;
                if (done) fd.WriteAll(kLine.data(), kLine.size(), "trace");
            } else {
                done =
                    dir.AddPermissionsOf("trace", 0066, zelko::Directory::Kind::kRegularFile) == 0;
                struct stat st {};
                ASSERT_EQ(::stat(privateFile.c_str(), &st), 0);
                if ((st.st_mode & 07777) != 0600) {
                    ++reached;
                    ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
                }
            }
            if (done) ++used;
            if (calls > 0 && done != last) ++changes;
            last = done;
            ++calls;
        }
        stop = true;
        renamer.join();

        EXPECT_GT(used, 0) << "the plain file is used";
        EXPECT_EQ(reached, 0) << "calls that reached the private file, of " << calls << " with "
                              << changes << " changes of what it gave and " << rounds
                              << " rounds of renames";
        EXPECT_EQ(testutil::ReadFile(privateFile), "root's own\n");
    });
}

// How the agent opens an existing file of a shared directory again and again:
// the trace file for each line, the printer lock file for each look.
const struct {
    const char* use;
    int flags;
} kSharedOpens[] = {
    {"trace line", O_WRONLY | O_APPEND | O_CREAT},
    {"lock look", O_RDONLY | O_NONBLOCK},
};

// A second name of another's file at the name the agent opens, replaced by
// a fresh file just after the open took it: the file taken is left with one
// link, its own, and only a look at the name shows that the name now leads
// elsewhere. The open looks again and opens the fresh file, with and without
// the kernel's link protection (without it, the wait and the check of where
// the descriptor lies see the same), for a trace line and for a lock look.
// The open runs in a traced child, stopped at the end of its take of the
// name (its O_PATH open), where root (who may link any file) renames the
// fresh file over the name; so the moment is met at every run, however the
// machine schedules.
TEST(TakenNameTest, ASecondNameReplacedJustAfterTheTakeIsLookedAtAgain) {
    if (::geteuid() != 0) GTEST_SKIP() << "binds a file of its own over the kernel's setting";
    ExpectWithAndWithoutLinkProtection([] {
        const testutil::SecondNamedFile other;
        const fs::path shared = testutil::MakeScratchDirectory("verrin-taken");
        fs::permissions(shared, fs::all_all);
        const zelko::Directory dir = zelko::Directory::OpenTrusted(shared.string());
        ASSERT_TRUE(dir.IsOpen());
        struct stat victim {};
        ASSERT_EQ(::stat(other.Path().c_str(), &victim), 0);
        for (const auto& c : kSharedOpens) {
            SCOPED_TRACE(c.use);
            other.LinkAt(shared / "trace");
            std::ofstream((shared / "fresh").string()) << "fresh\n";
            struct stat fresh {};
            ASSERT_EQ(::stat((shared / "fresh").c_str(), &fresh), 0);
            int replaced = 0;
            const testutil::SyscallTrace run = testutil::RunTraced(
                [&] {
                    const FileDescriptor fd = dir.OpenFile("trace", c.flags, 0644);
                    ASSERT_TRUE(fd.IsOpen()) << std::strerror(errno);
                    struct stat st {};
                    ASSERT_EQ(::fstat(fd.Get(), &st), 0);
                    EXPECT_NE(st.st_ino, victim.st_ino) << "the other's file was opened";
                    EXPECT_EQ(st.st_ino, fresh.st_ino);
                },
                [&](const testutil::CallExit& call) {
                    if (replaced > 0 || call.number != SYS_openat || call.error != 0 ||
                        (call.arguments[2] & O_PATH) == 0 ||
                        testutil::syscall_trace::ReadString(call.pid, call.arguments[1]) !=
                            "trace") {
                        return;
                    }
                    ++replaced;
                    EXPECT_EQ(::renameat(dir.Get(), "fresh", dir.Get(), "trace"), 0);
                });
            ASSERT_TRUE(run.error.empty()) << run.error;
            EXPECT_EQ(run.status, 0) << "a check failed in the traced open";
            EXPECT_EQ(replaced, 1);
            ASSERT_EQ(::unlink((shared / "trace").c_str()), 0);
        }
        EXPECT_EQ(other.State(), other.Initial());
        fs::remove_all(shared);
    });
}

// With the kernel's link protection another user may still give a second
// name to a set-group-ID file it may read and write (the kernel refuses
// only set-user-ID files and set-group-ID files with group execute), and a
// line written into such a file, or rights added to it, would make a
// program of it that runs as its group or owner. No open of an existing
// file in a shared directory uses a set-ID file, and no addition of rights
// widens one: each is refused with EPERM and keeps its mode and contents,
// with and without the protection, where a plain 0606 file opens and gets
// its rights.
TEST(SetIdFileTest, ASetIdFileIsNeitherOpenedNorWidened) {
    const int opens[] = {kSharedOpens[0].flags, kSharedOpens[1].flags, O_RDWR,
                         O_WRONLY | O_CREAT | O_TRUNC};
    const struct {
        mode_t mode;
        bool used;
    } files[] = {{02606, false}, {04606, false}, {06606, false}, {0606, true}};
    const auto check = [&] {
        const fs::path shared = testutil::MakeScratchDirectory("verrin-setid");
        fs::permissions(shared, fs::all_all);
        const zelko::Directory dir = zelko::Directory::OpenTrusted(shared.string());
        ASSERT_TRUE(dir.IsOpen());
        for (const auto& f : files) {
            std::ostringstream shown;
            shown << "mode " << std::oct << f.mode;
            SCOPED_TRACE(shown.str());
            const fs::path path = shared / "file";
            std::ofstream(path.string()) << "owner's\n";
            ASSERT_EQ(::chmod(path.c_str(), f.mode), 0);
            const auto expectRefused = [&](int error) {
                if (f.used) {
                    EXPECT_EQ(error, 0) << std::strerror(error);
                    return;
                }
                EXPECT_EQ(error, EPERM) << std::strerror(error);
                EXPECT_EQ(testutil::ModeOf(path), f.mode);
                EXPECT_EQ(testutil::ReadFile(path), "owner's\n");
            };
            for (const int flags : opens) {
                SCOPED_TRACE(flags);
                const FileDescriptor fd = dir.OpenFile("file", flags, 0644);
                expectRefused(fd.IsOpen() ? 0 : errno);
            }
            {
                SCOPED_TRACE("AddPermissionsOf");
                expectRefused(
                    dir.AddPermissionsOf("file", 0777, zelko::Directory::Kind::kRegularFile));
            }
            {
                SCOPED_TRACE("AddPermissionBits on a descriptor of its own");
                ASSERT_EQ(::chmod(path.c_str(), f.mode), 0);
                const FileDescriptor own = FileDescriptor::OpenNoFollow(path.string(), O_RDONLY);
                ASSERT_TRUE(own.IsOpen());
                expectRefused(own.AddPermissionBits(0777));
                if (f.used) {
                    EXPECT_EQ(testutil::ModeOf(path), mode_t{0777});
                }
            }
            ASSERT_EQ(::unlink(path.c_str()), 0);
        }
        fs::remove_all(shared);
    };
    ExpectWithAndWithoutLinkProtection(check);
}

// A 0777 directory without the sticky bit lets any user rename there a
// file or directory of another user's from a directory it may write, to one
// of the agent's names; with link protection, a file of another user's that
// the renaming user may read and write can also pass the open's look inside
// a rename. Rights are added only to what the process owns: another user's
// file or directory keeps the mode its owner gave it, and the caller is
// told of no failure; the process's own are widened.
TEST(OtherUsersFileTest, OnlyWhatTheProcessOwnsGetsRightsAdded) {
    if (::geteuid() != 0) GTEST_SKIP() << "gives files to another user";
    using Kind = zelko::Directory::Kind;
    const struct {
        const char* name;
        Kind kind;
        mode_t mode;
        bool own;
    } cases[] = {
        {"nobody's file 0640", Kind::kRegularFile, 0640, false},
        {"nobody's file 0660", Kind::kRegularFile, 0660, false},
        {"nobody's directory 0770", Kind::kDirectory, 0770, false},
        {"own file 0640", Kind::kRegularFile, 0640, true},
        {"own directory 0700", Kind::kDirectory, 0700, true},
    };
    const fs::path shared = testutil::MakeScratchDirectory("verrin-owner");
    fs::permissions(shared, fs::all_all);
    const zelko::Directory dir = zelko::Directory::OpenTrusted(shared.string());
    ASSERT_TRUE(dir.IsOpen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = shared / c.name;
        if (c.kind == Kind::kDirectory) {
            fs::create_directory(path);
        } else {
            std::ofstream(path.string()) << "owner's\n";
        }
        const uid_t owner = c.own ? ::geteuid() : kNobody;
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
        const mode_t widened = c.own ? 0777 : c.mode;
        {
            SCOPED_TRACE("AddPermissionsOf");
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
            EXPECT_EQ(dir.AddPermissionsOf(c.name, 0777, c.kind), 0);
            EXPECT_EQ(testutil::ModeOf(path), widened);
        }
        {
            SCOPED_TRACE("through a descriptor of its own");
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
            if (c.kind == Kind::kDirectory) {
                EXPECT_EQ(dir.Open(c.name).AddPermissions(0777), 0);
            } else {
                const FileDescriptor fd = FileDescriptor::OpenNoFollow(path.string(), O_RDONLY);
                ASSERT_TRUE(fd.IsOpen());
                EXPECT_NO_THROW(fd.AddPermissions(0777, path.string()));
            }
            EXPECT_EQ(testutil::ModeOf(path), widened);
        }
        fs::remove_all(path);
    }
    fs::remove_all(shared);
}

// Any user can make a shared directory large and empty it again, and ext4
// never gives the room back. Every open of an existing file there (the trace
// file for each line, the printer lock file for each look) still costs what
// it costs in a fresh directory: a few tens of milliseconds for these opens,
// where a read of the whole listing at each one took seconds. Only the open
// without the kernel's link protection waits on the directory, so the
// protection is shown off.
TEST(SharedOpenWorkTest, AnOpenInADirectoryGrownAndEmptiedCostsNoMore) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a file system of its own";
    constexpr int kOpens = 2000;
    constexpr double kMostCpuSeconds = 1.0;
    testutil::ExpectInFreshProcess([&] {
        const testutil::PrivateMount mount(testutil::PrivateMount::Type::kExt4);
        ASSERT_TRUE(mount.Ok()) << mount.Error();
        const testutil::LinkProtectionView view("0\n");
        ASSERT_TRUE(view.Ok()) << view.Error();
        const fs::path shared = mount.Path() / "shared";
        fs::create_directory(shared);
        fs::permissions(shared, fs::all_all);
        testutil::GrowAndEmpty(shared, 200000, 64);
        std::ofstream((shared / "file").string()) << "line\n";
        struct stat grown {};
        ASSERT_EQ(::stat(shared.c_str(), &grown), 0);
        ASSERT_GT(grown.st_size, off_t{8} << 20) << "the directory keeps its room";
        const zelko::Directory dir =
            zelko::Directory::OpenPath(shared.string(), mount.Path().string());
        ASSERT_TRUE(dir.IsOpen());
        for (const auto& c : kSharedOpens) {
            SCOPED_TRACE(c.use);
            const double start = testutil::ThreadCpuSeconds();
            for (int i = 0; i < kOpens; ++i) {
                const FileDescriptor fd = dir.OpenFile("file", c.flags, 0644);
                ASSERT_TRUE(fd.IsOpen()) << i << ": " << std::strerror(errno);
            }
            EXPECT_LT(testutil::ThreadCpuSeconds() - start, kMostCpuSeconds) << kOpens << " opens";
        }
    });
}

// A file whose path is longer than /proc/self/fd gives whole. Only the open
// that checks where its descriptor lies, the one without the kernel's link
// protection, must read that path, so the road an open took shows: that
// open fails with ENAMETOOLONG, the other opens the file.
class FileBeyondPathMax {
public:
    FileBeyondPathMax() : top_(testutil::MakeScratchDirectory("verrin-deep")) {
        const std::string level(200, 'd');
        testutil::BuildNestedDirectories(top_, level, kDepth);
        deep_ = FileDescriptor::OpenNoFollow(top_.string(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < kDepth && deep_.IsOpen(); ++i) {
            deep_ = FileDescriptor(::openat(deep_.Get(), level.c_str(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (deep_.IsOpen()) {
            made_ =
                FileDescriptor(::openat(deep_.Get(), "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644))
                    .IsOpen();
        }
    }
    ~FileBeyondPathMax() {
        deep_.Close();
        testutil::RemoveAnyTree(top_);
    }
    FileBeyondPathMax(const FileBeyondPathMax&) = delete;
    FileBeyondPathMax& operator=(const FileBeyondPathMax&) = delete;

    bool Ok() const { return made_; }
    // Expects the open of a trace line to take the road with link
    // protection, or the one without it.
    void ExpectRoad(bool linksProtected) const {
        const FileDescriptor fd =
            FileDescriptor::OpenRegularAt(deep_.Get(), "file", O_WRONLY | O_APPEND | O_CREAT, 0644);
        const int error = errno;
        if (linksProtected) {
            EXPECT_TRUE(fd.IsOpen()) << std::strerror(error);
        } else {
            EXPECT_FALSE(fd.IsOpen());
            EXPECT_EQ(error, ENAMETOOLONG) << std::strerror(error);
        }
    }

private:
    static constexpr int kDepth = 21;
    const fs::path top_;
    FileDescriptor deep_;
    bool made_ = false;
};

// Whether the kernel protects hard links is read at each open: the setting
// in view changes between two opens of one process, and the next open takes
// the road it now says. Anything but a 1 is no protection, and so is a
// setting that cannot be read, for then any user may be able to link root's
// private files: an empty tmpfs hides /proc/sys/fs in the test's namespace,
// then a directory takes the setting's name there; once the tmpfs goes, the
// setting reads 1 again.
TEST(LinkProtectionTest, TheSettingIsReadAtEachOpen) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts over the kernel's settings in a namespace";
    static const char kSettings[] = "/proc/sys/fs";
    const struct {
        const char* text;
        bool linksProtected;
    } settings[] = {{"1\n", true},  {"0\n", false},  {"1", true},  {"", false},
                    {"2\n", false}, {"10\n", false}, {"1\n", true}};
    testutil::ExpectInFreshProcess([&] {
        std::string error;
        ASSERT_TRUE(testutil::UnshareMounts(error)) << error;
        const testutil::LinkProtectionView view("1\n");
        ASSERT_TRUE(view.Ok()) << view.Error();
        const FileBeyondPathMax deep;
        ASSERT_TRUE(deep.Ok());
        for (const auto& s : settings) {
            std::string shown = s.text;
            if (!shown.empty() && shown.back() == '\n') shown.replace(shown.size() - 1, 1, "\\n");
            SCOPED_TRACE("setting \"" + shown + "\"");
            view.Set(s.text);
            deep.ExpectRoad(s.linksProtected);
        }
        ASSERT_EQ(::mount("tmpfs", kSettings, "tmpfs", 0, "size=1m,mode=0755"), 0)
            << std::strerror(errno);
        {
            SCOPED_TRACE("no setting");
            deep.ExpectRoad(false);
        }
        {
            SCOPED_TRACE("a directory in its place");
            ASSERT_EQ(::mkdir("/proc/sys/fs/protected_hardlinks", 0755), 0);
            deep.ExpectRoad(false);
        }
        ASSERT_EQ(::umount2(kSettings, MNT_DETACH), 0) << std::strerror(errno);
        deep.ExpectRoad(true);
    });
}

// Other users of a shared directory can keep its lock taken at will: an
// rmdir of a large subdirectory that is not empty holds it while reading all
// of it. Where the kernel protects hard links, an open of an existing file
// there, for a trace line or for a lock look, neither opens nor reads the
// directory, the read that would wait on that lock; without the protection
// the open makes that wait, a read of the listing, before it trusts what it
// took. The calls are what is looked at: how long an open takes beside such
// users says as much about what else the machine runs.
TEST(SharedOpenLockTest, OnlyTheOpenWithoutLinkProtectionReadsItsDirectory) {
    const auto check = [] {
        const bool linksProtected = testutil::ReadFile("/proc/sys/fs/protected_hardlinks") == "1\n";
        SCOPED_TRACE(linksProtected ? "links protected" : "links not protected");
        const fs::path shared = testutil::MakeScratchDirectory("verrin-lockfree");
        fs::permissions(shared, fs::all_all);
        std::ofstream((shared / "file").string()) << "line\n";
        const zelko::Directory dir = zelko::Directory::OpenTrusted(shared.string());
        ASSERT_TRUE(dir.IsOpen());
        for (const auto& c : kSharedOpens) {
            SCOPED_TRACE(c.use);
            int listings = 0;
            int directoryOpens = 0;
            const testutil::SyscallTrace run = testutil::RunTraced(
                [&] {
                    const FileDescriptor fd = dir.OpenFile("file", c.flags, 0644);
                    EXPECT_TRUE(fd.IsOpen()) << std::strerror(errno);
                },
                [&](const testutil::CallExit& call) {
                    if (call.number == SYS_getdents64) ++listings;
                    if (call.number == SYS_openat && (call.arguments[2] & O_DIRECTORY) != 0) {
                        ++directoryOpens;
                    }
                });
            ASSERT_TRUE(run.error.empty()) << run.error;
            EXPECT_EQ(run.status, 0) << "a check failed in the traced open";
            if (linksProtected) {
                EXPECT_EQ(listings, 0);
                EXPECT_EQ(directoryOpens, 0);
            } else {
                EXPECT_EQ(listings, 1) << "the wait for the renames under way";
                EXPECT_EQ(directoryOpens, 1);
            }
        }
        fs::remove_all(shared);
    };
    ExpectWithAndWithoutLinkProtection(check);
}

// The owner of a file rewrites it as such files are rewritten: a fresh file
// renamed over the name, again and again, as fast as it can. For a moment at
// each rename the file taken, or the one the name leads to, has no link
// left: that is a name changing, not a file with a second name. Opens with
// each flag set never fail with EMLINK, with or without the kernel's link
// protection; an open that met a rename at every look gives EAGAIN, and how
// many do depends on how the two threads are scheduled, but not all of them.
TEST(ReplacedFileTest, AFileRenamedOverUnderAnOpenIsLookedAtAgain) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a file system of its own";
    constexpr int kLeastOpens = 100000;
    constexpr int kLeastRenames = 20000;
    constexpr int kMostOpens = 1000000;
    // On a loaded machine of two cores, a third to all of the opens open a
    // file; the test asks far less.
    constexpr int kLeastOpenedOfEvery = 100;
    ExpectOnEachFileSystem("1\n", [&](const SharedMount& race) {
        std::ofstream((race.shared / "name").string()) << "first\n";
        const zelko::Directory& dir = race.dir;
        for (const char* protection : {"1\n", "0\n"}) {
            race.view.Set(protection);
            for (const auto& c : kSharedOpens) {
                SCOPED_TRACE(std::string(c.use) + ", protected_hardlinks " + protection);
                std::atomic<bool> stop{false};
                std::atomic<int> renames{0};
                std::thread owner([&] {
                    const int at = dir.Get();
                    while (!stop) {
                        ::close(
                            ::openat(at, "fresh", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
                        if (::renameat(at, "fresh", at, "name") == 0) ++renames;
                    }
                });
                int opens = 0;
                int opened = 0;
                int linked = 0;
                int changing = 0;
                int other = 0;
                while (opens < kMostOpens && (opens < kLeastOpens || renames < kLeastRenames)) {
                    const FileDescriptor fd = dir.OpenFile("name", c.flags, 0644);
                    const int error = errno;
                    ++opens;
                    if (fd.IsOpen()) {
                        ++opened;
                    } else if (error == EMLINK) {
                        ++linked;
                    } else if (error == EAGAIN) {
                        ++changing;
                    } else {
                        ++other;
                    }
                }
                stop = true;
                owner.join();
                const std::string counts =
                    std::to_string(opened) + " opened, " + std::to_string(linked) + " EMLINK, " +
                    std::to_string(changing) + " EAGAIN, " + std::to_string(other) + " other of " +
                    std::to_string(opens) + " opens beside " + std::to_string(renames) + " renames";
                EXPECT_EQ(linked, 0) << counts;
                EXPECT_EQ(other, 0) << counts;
                EXPECT_GE(kLeastOpenedOfEvery * opened, opens) << counts;
            }
        }
    });
}

}  // namespace
