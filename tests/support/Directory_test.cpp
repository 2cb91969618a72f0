#include "support/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/filesystem.hpp>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/NestedDirectories.h"
#include "tests/common/PrivateMount.h"
#include "tests/common/Scratch.h"
#include "tests/common/SyscallTrace.h"

namespace fs = boost::filesystem;

// Named: the folder's tests are compiled as one unit.
namespace directory_test {

using testutil::kNobody;

void Write(const fs::path& file, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(file.string(), std::ios::binary) << bytes;
    fs::permissions(file, static_cast<fs::perms>(mode));
}

unsigned Mode(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A scratch directory holding `shared`, a directory every user may write,
// and `victim`, another user's directory with files and a private tree,
// whose names, modes and contents no operation in `shared` may change.
class DirectoryTest : public ::testing::Test {
protected:
    DirectoryTest() : root_(testutil::MakeScratchDirectory("verrin-dir")) {
        fs::create_directory(Shared());
        fs::permissions(Shared(), fs::all_all);
        fs::create_directories(Victim() / "tree" / "deeper");
        fs::permissions(Victim() / "tree", fs::owner_all);
        Write(Victim() / "private.log", "secret", 0600);
        Write(Victim() / "group.log", "group", 0640);
        Write(Victim() / "tree" / "deeper" / "kept", "kept", 0600);
        before_ = testutil::TreeOf(Victim());
    }
    ~DirectoryTest() override { fs::remove_all(root_); }

    fs::path Shared() const { return root_ / "shared"; }
    fs::path Victim() const { return root_ / "victim"; }
    void ExpectVictimUnchanged() const { EXPECT_EQ(testutil::TreeOf(Victim()), before_); }
    zelko::Directory OpenShared() const {
        return zelko::Directory::OpenPath(Shared().string(), root_.string());
    }

    fs::path root_;
    std::map<std::string, std::string> before_;
};

TEST_F(DirectoryTest, NothingButADirectoryOpensAsOne) {
    fs::create_directory(Shared() / "dir");
    fs::create_directory_symlink(Victim(), Shared() / "linked");
    fs::create_symlink(Victim() / "private.log", Shared() / "file-link");
    fs::create_symlink(Shared() / "nowhere", Shared() / "dangling");
    Write(Shared() / "file", "x");
    ASSERT_EQ(::mkfifo((Shared() / "fifo").c_str(), 0666), 0);
    const zelko::Directory shared = OpenShared();
    ASSERT_TRUE(shared.IsOpen());

    struct Case {
        const char* name;
        int error;  // 0: opens
    };
    for (const Case& c : {Case{"dir", 0}, Case{"linked", ENOTDIR}, Case{"file-link", ENOTDIR},
                          Case{"dangling", ENOTDIR}, Case{"file", ENOTDIR}, Case{"fifo", ENOTDIR},
                          Case{"missing", ENOENT}, Case{"..", EINVAL}, Case{"dir/..", EINVAL}}) {
        const zelko::Directory dir = shared.Open(c.name);
        EXPECT_EQ(dir.IsOpen(), c.error == 0) << c.name;
        // Linux gives ELOOP or ENOTDIR for a link opened with O_NOFOLLOW |
        // O_DIRECTORY, depending on what it points at.
        if (c.error == ENOTDIR) {
            EXPECT_TRUE(dir.Error() == ENOTDIR || dir.Error() == ELOOP) << c.name << dir.Error();
        } else {
            EXPECT_EQ(dir.Error(), c.error) << c.name;
        }
    }
    ExpectVictimUnchanged();
}

TEST_F(DirectoryTest, ALinkAtAnyComponentOfAWalkIsRefused) {
    fs::create_directories(Shared() / "a" / "b");
    const zelko::Directory shared = OpenShared();
    EXPECT_TRUE(shared.Walk("a/b").IsOpen());
    EXPECT_TRUE(shared.Walk("./a//b/").IsOpen());
    EXPECT_EQ(shared.Walk("a/../a").Error(), EINVAL);

    // Another user swaps "a" for a link to a tree of the same shape.
    fs::rename(Shared() / "a", Shared() / "away");
    fs::create_directories(Victim() / "b");
    fs::create_directory_symlink(Victim(), Shared() / "a");
    before_ = testutil::TreeOf(Victim());
    const zelko::Directory walked = shared.Walk("a/b");
    EXPECT_FALSE(walked.IsOpen());
    EXPECT_EQ(walked.Path(), (Shared() / "a").string());
    EXPECT_FALSE(
        zelko::Directory::OpenPath((Shared() / "a" / "b").string(), root_.string()).IsOpen());
    // From "/" when the path lies outside the trusted root.
    EXPECT_FALSE(
        zelko::Directory::OpenPath((Shared() / "a" / "b").string(), "/nonexistent-root").IsOpen());
    // Make refuses it the same way, and makes nothing in its target.
    EXPECT_FALSE(
        zelko::Directory::MakePath((Shared() / "a" / "b" / "c").string(), root_.string(), 0777)
            .IsOpen());
    EXPECT_FALSE(shared.Make("a", 0777).IsOpen());
    EXPECT_FALSE(shared.Walk("a").OpenFile("new", O_WRONLY | O_CREAT, 0666).IsOpen());
    ExpectVictimUnchanged();
}

TEST_F(DirectoryTest, OnlyADirectoryMadeHereGetsItsBitsAdded) {
    const zelko::Directory shared = OpenShared();
    const mode_t mask = ::umask(022);
    bool made = false;
    EXPECT_TRUE(shared.Make("new", 0777, &made).IsOpen());
    EXPECT_TRUE(made);
    EXPECT_EQ(Mode(Shared() / "new"), 0777u);
    fs::create_directory(Shared() / "old");
    fs::permissions(Shared() / "old", fs::owner_all);
    EXPECT_TRUE(shared.Make("old", 0777, &made).IsOpen());
    EXPECT_FALSE(made);
    EXPECT_EQ(Mode(Shared() / "old"), 0700u);
    EXPECT_TRUE(
        zelko::Directory::MakePath((Shared() / "x" / "y").string(), root_.string(), 0777).IsOpen());
    EXPECT_EQ(Mode(Shared() / "x"), 0777u);
    EXPECT_EQ(Mode(Shared() / "x" / "y"), 0777u);
    ::umask(mask);
}

// A Make or MakePath calls mkdir only for what is missing: a mkdir of a name
// that is there fails only after taking the parent's lock, which any user
// may hold in a directory every user may write. Traced: a walk through two
// existing levels to a missing third makes one call, for the third, and the
// same walk again makes none.
TEST_F(DirectoryTest, AMakeCallsMkdirOnlyForWhatIsMissing) {
    fs::create_directories(Shared() / "a" / "b");
    const fs::path path = Shared() / "a" / "b" / "c";
    for (const int expected : {1, 0}) {
        SCOPED_TRACE(expected == 1 ? "c missing" : "c there");
        const testutil::SyscallTrace trace = testutil::TraceDirectoryCalls([&] {
            EXPECT_TRUE(zelko::Directory::MakePath(path.string(), root_.string(), 0777).IsOpen());
        });
        ASSERT_TRUE(trace.error.empty()) << trace.error;
        EXPECT_EQ(trace.status, 0);
        int made = 0;
        for (const testutil::TracedCall& call : trace.calls) {
            EXPECT_TRUE(call.MakesDirectory() && call.name == "c" && call.error == 0) << call;
            ++made;
        }
        EXPECT_EQ(made, expected);
    }
    EXPECT_TRUE(fs::is_directory(path));
}

// Threads making the same names at once: each Make opens the directory,
// and exactly one says it made it, whichever of them the mkdirat went to.
TEST_F(DirectoryTest, MakesOfOneNameAtOnceAllOpenItAndOneMadeIt) {
    constexpr int kThreads = 4;
    constexpr int kNames = 500;
    const zelko::Directory shared = OpenShared();
    std::atomic<int> ready{0};
    std::vector<std::atomic<int>> makers(kNames);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            for (int i = 0; i < kNames; ++i) {
                bool made = false;
                if (!shared.Make("d" + std::to_string(i), 0777, &made).IsOpen()) ++failed;
                if (made) ++makers[i];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed, 0);
    for (int i = 0; i < kNames; ++i) EXPECT_EQ(makers[i], 1) << "d" << i;
}

// Another user's directory can appear at the name while a Make is under
// way: made just after the Make's open found nothing, so that its mkdirat
// fails with EEXIST, or swapped in just after its mkdirat, before it opens
// what it made. Either way the Make opens the directory at the name and
// adds no rights to it: the first it did not make, the second it does not
// own. Traced, so the moment is met on every run.
TEST_F(DirectoryTest, AnotherUsersDirectoryAppearingDuringAMakeIsOpenedAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "gives a directory to another user";
    constexpr mode_t kOthersMode = 0700;
    struct Case {
        const char* what;
        long call;  // the call at whose end the directory appears
        int error;  // what that call gives
        bool made;  // what the Make says
    };
    const Case cases[] = {
        {"made after the open found nothing", SYS_openat, ENOENT, false},
        {"swapped in after the mkdirat", SYS_mkdirat, 0, true},
    };
    const zelko::Directory shared = OpenShared();
    ASSERT_TRUE(shared.IsOpen());
    const fs::path entry = Shared() / "entry";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int placed = 0;
        const testutil::SyscallTrace run = testutil::RunTraced(
            [&] {
                bool made = !c.made;
                const zelko::Directory dir = shared.Make("entry", 0777, &made);
                ASSERT_TRUE(dir.IsOpen()) << std::strerror(dir.Error());
                EXPECT_EQ(made, c.made);
                struct stat opened {};
                struct stat named {};
                ASSERT_EQ(::fstat(dir.Get(), &opened), 0);
                ASSERT_EQ(::lstat(entry.c_str(), &named), 0);
                EXPECT_EQ(opened.st_ino, named.st_ino) << "not the directory at the name";
                EXPECT_EQ(opened.st_uid, kNobody);
            },
            [&](const testutil::CallExit& call) {
                if (placed > 0 || call.number != c.call || call.error != c.error ||
                    testutil::syscall_trace::ReadString(call.pid, call.arguments[1]) != "entry") {
                    return;
                }
                ++placed;
                if (c.call == SYS_mkdirat) {
                    EXPECT_EQ(::rmdir(entry.c_str()), 0);
                }
                EXPECT_EQ(::mkdir(entry.c_str(), kOthersMode), 0);
                EXPECT_EQ(::chown(entry.c_str(), kNobody, kNobody), 0);
                EXPECT_EQ(::chmod(entry.c_str(), kOthersMode), 0);
            });
        ASSERT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(run.status, 0) << "a check failed in the traced Make";
        EXPECT_EQ(placed, 1);
        EXPECT_EQ(Mode(entry), kOthersMode);
        fs::remove(entry);
    }
}

// Under a set-group-ID directory, as some hosts give their users' shared
// directories, every directory made inherits the bit. Such directories are
// walked, made under and given rights as any other: only a set-ID regular
// file is refused.
TEST_F(DirectoryTest, ASetGroupIdDirectoryIsWalkedMadeUnderAndWidened) {
    const fs::path group = Shared() / "group";
    fs::create_directory(group);
    ASSERT_EQ(::chmod(group.c_str(), 02700), 0);
    const fs::path inner = group / "temp" / "inner";
    const zelko::Directory made = zelko::Directory::MakePath(inner.string(), root_.string(), 0777);
    ASSERT_TRUE(made.IsOpen()) << std::strerror(made.Error());
    EXPECT_EQ(Mode(group / "temp"), 02777u);
    EXPECT_EQ(Mode(inner), 02777u);
    EXPECT_TRUE(made.OpenFile("file", O_WRONLY | O_CREAT, 0644).IsOpen()) << std::strerror(errno);
    EXPECT_TRUE(zelko::Directory::OpenPath(inner.string(), root_.string()).IsOpen());

    const zelko::Directory shared = OpenShared();
    EXPECT_EQ(shared.AddPermissionsOf("group", 0070, zelko::Directory::Kind::kDirectory), 0);
    EXPECT_EQ(Mode(group), 02770u);
    EXPECT_EQ(shared.Open("group").AddPermissions(0007), 0);
    EXPECT_EQ(Mode(group), 02777u);
}

// A Make refuses what Open refuses, a link, a file or a name that is not one
// component, before it makes anything: nothing is made or given rights in
// the shared directory or where a link points.
TEST_F(DirectoryTest, MakeRefusesALinkAFileOrAPathAndMakesNothing) {
    fs::create_directory(Shared() / "dir");
    fs::create_directory_symlink(Victim(), Shared() / "linked");
    fs::create_symlink(Shared() / "nowhere", Shared() / "dangling");
    Write(Shared() / "file", "x");
    const zelko::Directory shared = OpenShared();
    const std::map<std::string, std::string> before = testutil::TreeOf(Shared());

    struct Case {
        const char* name;
        int error;  // ENOTDIR: ENOTDIR or ELOOP, as for Open
    };
    for (const Case& c : {Case{"linked", ENOTDIR}, Case{"dangling", ENOTDIR}, Case{"file", ENOTDIR},
                          Case{"", EINVAL}, Case{"dir/new", EINVAL}, Case{"..", EINVAL}}) {
        SCOPED_TRACE(c.name);
        bool made = true;
        const zelko::Directory dir = shared.Make(c.name, 0777, &made);
        EXPECT_FALSE(dir.IsOpen());
        if (c.error == ENOTDIR) {
            EXPECT_TRUE(dir.Error() == ENOTDIR || dir.Error() == ELOOP) << dir.Error();
        } else {
            EXPECT_EQ(dir.Error(), c.error);
        }
        EXPECT_FALSE(made);
    }
    EXPECT_EQ(testutil::TreeOf(Shared()), before);
    ExpectVictimUnchanged();
}

TEST_F(DirectoryTest, RightsAreAddedOnlyToWhatTheNameItselfIs) {
    using Kind = zelko::Directory::Kind;
    Write(Shared() / "file", "", 0600);
    Write(Shared() / "target", "", 0600);
    fs::create_directory(Shared() / "dir");
    fs::create_directory(Shared() / "targetDir");
    fs::permissions(Shared() / "dir", fs::owner_all);
    fs::permissions(Shared() / "targetDir", fs::owner_all);
    fs::create_symlink(Shared() / "target", Shared() / "fileLink");
    fs::create_directory_symlink(Shared() / "targetDir", Shared() / "dirLink");
    testutil::PlantFifo(Shared() / "fifo");
    ::chmod((Shared() / "fifo").c_str(), 0600);
    const zelko::Directory shared = OpenShared();

    struct Case {
        const char* name;
        Kind kind;
        int error;  // 0: the rights are added
    };
    const Case cases[] = {
        {"file", Kind::kRegularFile, 0},         {"dir", Kind::kDirectory, 0},
        {"fileLink", Kind::kRegularFile, ELOOP}, {"dirLink", Kind::kDirectory, ENOTDIR},
        {"fifo", Kind::kRegularFile, EINVAL},    {"fifo", Kind::kDirectory, ENOTDIR},
        {"file", Kind::kDirectory, ENOTDIR},     {"dir", Kind::kRegularFile, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned before = Mode(Shared() / c.name);
        int error = -1;
        EXPECT_TRUE(testutil::EndsWithoutWaitingOn(
            Shared() / "fifo", [&] { error = shared.AddPermissionsOf(c.name, 0777, c.kind); }));
        EXPECT_EQ(error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(Mode(Shared() / c.name), before | 0777u) << "added, not replaced";
        }
    }
    EXPECT_EQ(Mode(Shared() / "target"), 0600u) << "a link never lends its target the rights";
    EXPECT_EQ(Mode(Shared() / "targetDir"), 0700u);
    EXPECT_EQ(Mode(Shared() / "fifo"), 0600u);
}

TEST_F(DirectoryTest, ListGivesEveryNameWithItsOwnKind) {
    fs::create_directory(Shared() / "dir");
    Write(Shared() / "file", "x");
    fs::create_directory_symlink(Victim(), Shared() / "link");
    ASSERT_EQ(::mkfifo((Shared() / "fifo").c_str(), 0666), 0);
    std::vector<zelko::Directory::Entry> entries;
    ASSERT_EQ(OpenShared().List(entries), 0);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    using Kind = zelko::Directory::Kind;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "dir");
    EXPECT_EQ(entries[0].kind, Kind::kDirectory);
    EXPECT_EQ(entries[1].kind, Kind::kOther);
    EXPECT_EQ(entries[2].kind, Kind::kRegularFile);
    EXPECT_EQ(entries[3].name, "link");
    EXPECT_EQ(entries[3].kind, Kind::kLink);
    EXPECT_EQ(zelko::Directory().List(entries), EBADF);
}

TEST_F(DirectoryTest, RemoveTreeRemovesLinksInsideNotWhatTheyPointAt) {
    fs::create_directories(Shared() / "backup" / "sub");
    Write(Shared() / "backup" / "data", "d");
    Write(Shared() / "backup" / "sub" / "more", "m");
    fs::create_directory_symlink(Victim(), Shared() / "backup" / "sub" / "to-victim");
    fs::create_symlink(Victim() / "private.log", Shared() / "backup" / "file-link");
    const zelko::Directory shared = OpenShared();
    EXPECT_EQ(shared.RemoveTree("backup"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Shared() / "backup")));
    EXPECT_EQ(shared.RemoveTree("backup"), ENOENT);
    ExpectVictimUnchanged();
}

// The removal of a backup races with another user who renames it away and
// puts a link to a victim directory at its name: the directory opened is
// what is emptied, and the link and its target stay.
TEST_F(DirectoryTest, ABackupSwappedForALinkAfterItsOpenIsRemovedWhereItWent) {
    fs::create_directories(Shared() / "backup" / "entry");
    Write(Shared() / "backup" / "entry" / "data", "d");
    Write(Shared() / "backup" / "entry" / "1.timestamp", "1");
    const zelko::Directory shared = OpenShared();
    const zelko::Directory backup = shared.Open("backup");
    ASSERT_TRUE(backup.IsOpen());

    fs::rename(Shared() / "backup", Shared() / "renamed");
    fs::create_directory_symlink(Victim(), Shared() / "backup");

    EXPECT_EQ(backup.RemoveContents(), 0);
    EXPECT_EQ(shared.RemoveDirectory("backup"), ENOTDIR);
    ExpectVictimUnchanged();
    EXPECT_TRUE(fs::is_symlink(Shared() / "backup"));
    EXPECT_TRUE(testutil::NamesIn(Shared() / "renamed").empty());
}

// The same swap one level down, while the removal walks the tree.
TEST_F(DirectoryTest, ASubdirectorySwappedDuringTheRemovalKeepsTheVictim) {
    fs::create_directories(Shared() / "backup" / "sub");
    Write(Shared() / "backup" / "sub" / "data", "d");
    const zelko::Directory shared = OpenShared();
    const zelko::Directory backup = shared.Open("backup");
    const zelko::Directory sub = backup.Open("sub");
    ASSERT_TRUE(sub.IsOpen());
    fs::rename(Shared() / "backup" / "sub", Shared() / "sub-away");
    fs::create_directory_symlink(Victim(), Shared() / "backup" / "sub");

    EXPECT_EQ(sub.RemoveContents(), 0);
    // Met as a link now: the link itself goes, its target stays.
    EXPECT_EQ(shared.RemoveTree("backup"), 0);
    ExpectVictimUnchanged();
    EXPECT_TRUE(testutil::NamesIn(Shared() / "sub-away").empty());
}

TEST_F(DirectoryTest, RenameAndUnlinkStayInTheirDirectories) {
    fs::create_directory(Shared() / "from");
    fs::create_directory(Shared() / "to");
    Write(Shared() / "from" / "f", "f");
    const zelko::Directory shared = OpenShared();
    const zelko::Directory from = shared.Open("from");
    const zelko::Directory to = shared.Open("to");
    fs::rename(Shared() / "to", Shared() / "to-away");
    fs::create_directory_symlink(Victim(), Shared() / "to");
    EXPECT_EQ(from.Rename("f", to, "private.log"), 0);
    EXPECT_EQ(testutil::ReadFile(Shared() / "to-away" / "private.log"), "f");
    EXPECT_EQ(to.Unlink("private.log"), 0);
    EXPECT_EQ(to.Unlink("private.log"), ENOENT);
    ExpectVictimUnchanged();
}

TEST_F(DirectoryTest, AHandleThatIsNotOpenFailsWithItsOwnError) {
    const zelko::Directory missing = OpenShared().Open("missing");
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_FALSE(missing.Open("x").IsOpen());
    EXPECT_EQ(missing.Open("x").Error(), ENOENT);
    EXPECT_FALSE(missing.OpenFile("x", O_RDONLY).IsOpen());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(missing.Unlink("x"), ENOENT);
    EXPECT_EQ(missing.KindOf("x"), zelko::Directory::Kind::kMissing);
    EXPECT_EQ(missing.Path(), (Shared() / "missing").string());
}

// A field of /proc/self/status in KiB (VmHWM: the peak resident size).
long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// Runs `work` on a thread whose stack holds `bytes`: a walk whose stack grows
// with the depth overflows it.
void RunOnStackOf(std::size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_attr_init(&attributes), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    const int made = ::pthread_create(
        &thread, &attributes,
        [](void* arg) -> void* {
            (*static_cast<const std::function<void()>*>(arg))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&work));
    ::pthread_attr_destroy(&attributes);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(::pthread_join(thread, nullptr), 0);
}

// The names below dir, links not followed.
std::size_t CountBelow(const fs::path& dir) {
    std::size_t count = 0;
    for (fs::recursive_directory_iterator it(dir), end; it != end; ++it) ++count;
    return count;
}

// Another user can nest directories without limit in a directory every
// user may write. Removing such a chain takes a few descriptors (the limit
// leaves eight free), a small stack and little memory, however deep it is
// and however long its names.
TEST_F(DirectoryTest, ADeepChainGoesWithFewDescriptorsASmallStackAndLittleMemory) {
    constexpr int kFreeDescriptors = 8;
    constexpr std::size_t kStackBytes = 256 * 1024;
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's shadow of what the removal touches: 3 MiB seen.
    constexpr long kGrowthKiB = 16 * 1024;
#else
    constexpr long kGrowthKiB = 4 * 1024;
#endif
    struct Case {
        int depth;
        std::size_t nameLength;
    };
    for (const Case c : {Case{20000, 9}, Case{4000, 255}}) {
        SCOPED_TRACE(std::to_string(c.depth) + " levels of " + std::to_string(c.nameLength));
        // In a process of its own: the limit, the peak and a crash are its alone.
        testutil::ExpectInFreshProcess([&] {
            fs::create_directory(Shared() / "backup");
            testutil::BuildNestedDirectories(Shared() / "backup", std::string(c.nameLength, 'd'),
                                             c.depth);
            fs::create_directory_symlink(Victim(), Shared() / "backup" / "to-victim");
            const zelko::Directory shared = OpenShared();
            const std::vector<int> before = testutil::OpenDescriptors();
            int result = -1;
            long start = -1;
            long peak = -1;
            {
                const testutil::ScopedDescriptorLimit limit(kFreeDescriptors);
                ASSERT_TRUE(limit.Ok());
                // The peak starts again from what is resident now.
                std::ofstream("/proc/self/clear_refs") << "5";
                start = StatusKiB("VmHWM");
                RunOnStackOf(kStackBytes, [&] { result = shared.RemoveTree("backup"); });
                peak = StatusKiB("VmHWM");
            }

            EXPECT_EQ(result, 0) << std::strerror(result);
            EXPECT_EQ(shared.KindOf("backup"), zelko::Directory::Kind::kMissing);
            EXPECT_EQ(testutil::OpenDescriptors(), before);
            EXPECT_GT(start, 0);
            EXPECT_LT(peak - start, kGrowthKiB);
            ExpectVictimUnchanged();
            testutil::RemoveAnyTree(root_);
        });
    }
}

// A removal handles at most its budget of names, so a tree that other
// users keep adding to cannot hold it: past the budget it stops with
// ENOTEMPTY, having removed no more names than that, what it did not reach
// stays, and a later removal goes on from there.
TEST_F(DirectoryTest, ARemovalStopsWhenItsBudgetIsSpentAndLeavesTheRest) {
    constexpr std::size_t kBudget = 300;
    for (const char* dir : {"a", "b", "c"}) {
        fs::create_directories(Shared() / "backup" / dir);
        for (int i = 0; i < 200; ++i) Write(Shared() / "backup" / dir / std::to_string(i), "x");
    }
    testutil::BuildNestedDirectories(Shared() / "backup", "chain", 50);
    fs::create_directory_symlink(Victim(), Shared() / "backup" / "to-victim");
    const std::size_t names = CountBelow(Shared() / "backup");
    ASSERT_EQ(names, 3u + 600u + 50u + 1u);

    const zelko::Directory shared = OpenShared();
    EXPECT_EQ(shared.RemoveTree("backup", kBudget), ENOTEMPTY);
    const std::size_t left = CountBelow(Shared() / "backup");
    EXPECT_GE(left, names - kBudget);
    EXPECT_LT(left, names);
    EXPECT_EQ(shared.RemoveTree("backup"), 0);
    EXPECT_EQ(shared.KindOf("backup"), zelko::Directory::Kind::kMissing);
    ExpectVictimUnchanged();
}

// While a tree is removed, another user swaps each directory the removal
// has listed but not reached yet for a link to a victim's tree: the
// removal ends, and what the links point at keeps its names, modes and
// contents.
TEST_F(DirectoryTest, DirectoriesSwappedForLinksDuringARemovalKeepTheVictim) {
    constexpr int kDirectories = 300;
    fs::create_directory(Shared() / "away");
    for (int i = 0; i < kDirectories; ++i) {
        const fs::path dir = Shared() / "backup" / ("d" + std::to_string(i));
        fs::create_directories(dir);
        Write(dir / "data", "d");
        testutil::BuildNestedDirectories(dir, "sub", 3);
    }
    const int backup = ::open((Shared() / "backup").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int away = ::open((Shared() / "away").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(backup, 0);
    ASSERT_GE(away, 0);
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!started) std::this_thread::yield();
        for (int moved = 0; !done;) {
            const int listed = ::openat(backup, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR* stream = listed < 0 ? nullptr : ::fdopendir(listed);
            if (stream == nullptr) break;
            while (const dirent* entry = ::readdir(stream)) {
                if (entry->d_type != DT_DIR || entry->d_name[0] == '.') continue;
                const std::string aside = std::to_string(moved++);
                if (::renameat(backup, entry->d_name, away, aside.c_str()) == 0) {
                    ::symlinkat(Victim().c_str(), backup, entry->d_name);
                }
            }
            ::closedir(stream);
        }
    });
    const zelko::Directory shared = OpenShared();
    started = true;
    const int result = shared.RemoveTree("backup");
    done = true;
    swapper.join();
    ::close(backup);
    ::close(away);

    // ENOTEMPTY when a link came after the last look.
    EXPECT_TRUE(result == 0 || result == ENOTEMPTY) << std::strerror(result);
    ExpectVictimUnchanged();
    EXPECT_EQ(shared.RemoveTree("away"), 0);
    if (shared.KindOf("backup") != zelko::Directory::Kind::kMissing) {
        EXPECT_EQ(shared.RemoveTree("backup"), 0);
    }
}

// Another's file given a second name in the shared directory is neither
// opened there nor given rights, as for a link in its place.
TEST_F(DirectoryTest, AFileWithASecondNameIsNeitherOpenedNorGivenRights) {
    fs::create_hard_link(Victim() / "private.log", Shared() / "second");
    const zelko::Directory shared = OpenShared();
    EXPECT_EQ(shared.AddPermissionsOf("second", 0777, zelko::Directory::Kind::kRegularFile),
              EMLINK);
    EXPECT_FALSE(shared.OpenFile("second", O_WRONLY | O_APPEND | O_CREAT, 0666).IsOpen());
    EXPECT_EQ(errno, EMLINK);
    ExpectVictimUnchanged();
}

using MountType = testutil::PrivateMount::Type;

// A removal's whole work is bounded, not only the names it meets. On ext4 a
// directory keeps the size it once had, and a listing reads all of it: a
// user who fills and empties the entry and then nests a chain in it must
// not make each level of the chain cost a listing of the whole entry. The
// removing thread's CPU time stays far below what that costs (seconds for
// the grown entry), while ordinary trees still go whole on both file
// systems.
TEST(DirectoryRemovalWorkTest, AGrownDirectoryOrADeepChainGoesWholeWithBoundedWork) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a file system of its own";
    constexpr double kMostCpuSeconds = 3;
    struct Case {
        MountType type;
        int grownBy;
        int depth;
        std::size_t nameLength;
    };
    const Case cases[] = {
        {MountType::kExt4, 200000, 6000, 9}, {MountType::kExt4, 0, 20000, 9},
        {MountType::kTmpfs, 0, 20000, 9},    {MountType::kExt4, 0, 4000, 255},
        {MountType::kTmpfs, 0, 4000, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(testutil::PrivateMount::NameOf(c.type)) + ", grown by " +
                     std::to_string(c.grownBy) + ", " + std::to_string(c.depth) + " levels of " +
                     std::to_string(c.nameLength));
        testutil::ExpectInFreshProcess([&] {
            const testutil::PrivateMount mount(c.type);
            ASSERT_TRUE(mount.Ok()) << mount.Error();
            const fs::path backup = mount.Path() / "backup";
            fs::create_directory(backup);
            testutil::GrowAndEmpty(backup, c.grownBy, 64);
            Write(backup / "data", "d");
            testutil::BuildNestedDirectories(backup, std::string(c.nameLength, 'd'), c.depth);
            const zelko::Directory top = zelko::Directory::OpenTrusted(mount.Path().string());

            const double before = testutil::ThreadCpuSeconds();
            const int result = top.RemoveTree("backup");
            const double spent = testutil::ThreadCpuSeconds() - before;

            EXPECT_EQ(result, 0) << std::strerror(result);
            EXPECT_EQ(top.KindOf("backup"), zelko::Directory::Kind::kMissing);
            EXPECT_LT(spent, kMostCpuSeconds);
        });
    }
}

// A removal goes on past what will not go: everything else is removed, and
// the first failure is returned. The removal runs as another user, who can
// neither empty nor move a directory of root's, met at the start; far more
// directories are moved up than are taken at once, and ext4 lists them in
// an order of its own, so the rest takes more than one pass.
TEST(DirectoryRemovalWorkTest, ARemovalGoesOnPastWhatWillNotGo) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a file system of its own";
    constexpr int kWide = 8;
    constexpr int kPerWide = 200;
    for (const MountType type : {MountType::kExt4, MountType::kTmpfs}) {
        SCOPED_TRACE(testutil::PrivateMount::NameOf(type));
        testutil::ExpectInFreshProcess([&] {
            const testutil::PrivateMount mount(type);
            ASSERT_TRUE(mount.Ok()) << mount.Error();
            const fs::path backup = mount.Path() / "backup";
            // Met by the first listing of the backup (made first, it comes
            // first where listings keep the order of making).
            const fs::path stuck = backup / "holder" / "stuck";
            fs::create_directories(stuck);
            Write(stuck / "kept", "kept");
            for (int w = 0; w < kWide; ++w) {
                const fs::path wide = backup / ("wide-" + std::to_string(w));
                for (int i = 0; i < kPerWide; ++i) {
                    const fs::path dir = wide / std::to_string(i);
                    fs::create_directories(dir);
                    Write(dir / "file", "f");
                    testutil::BuildNestedDirectories(dir, "sub", 3);
                }
            }
            Write(backup / "file", "f");
            ASSERT_EQ(std::system(("chown -R nobody: " + backup.string()).c_str()), 0);
            ASSERT_EQ(::chown(stuck.c_str(), 0, 0), 0);
            ASSERT_EQ(::chown((stuck / "kept").c_str(), 0, 0), 0);
            fs::permissions(stuck, static_cast<fs::perms>(0755));
            // Opened by root: nobody reaches nothing by a path here.
            const zelko::Directory top = zelko::Directory::OpenTrusted(mount.Path().string());
            ASSERT_TRUE(top.IsOpen());

            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                    ::setresuid(kNobody, kNobody, kNobody) != 0) {
                    ::_exit(100);
                }
                ::_exit(top.RemoveTree("backup"));
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            const int result = WEXITSTATUS(status);
            EXPECT_EQ(result, EACCES) << std::strerror(result);

            // What is left: the directory that would not empty, what it
            // holds and the directory holding it.
            std::vector<std::string> left;
            for (fs::recursive_directory_iterator it(backup), end; it != end; ++it) {
                left.push_back(it->path().lexically_relative(backup).string());
            }
            std::sort(left.begin(), left.end());
            const std::vector<std::string> kept = {"holder", "holder/stuck", "holder/stuck/kept"};
            ASSERT_EQ(left.size(), kept.size()) << "names left";
            EXPECT_EQ(left, kept);
            EXPECT_EQ(testutil::ReadFile(stuck / "kept"), "kept");
        });
    }
}

// What one listing of `dir` reads, in the 8 KiB units a removal spends on it.
std::size_t ListingUnitsOf(const fs::path& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return 0;
    return static_cast<std::size_t>(st.st_size) / 8192;
}

// Grows `dir` on ext4 to about 2 MiB, some 240 listing units: the longest
// names grow it most for each name made.
void GrowToAListingOfMany(const fs::path& dir) { testutil::GrowAndEmpty(dir, 5000, 255); }

// Another user can fill and empty every level of a chain: ext4 keeps each
// level as large as it grew, and every level holding something must be
// listed whole before it can go. A budget of half what those listings read
// stops the removal with the rest in place, however few names the chain
// holds.
TEST(DirectoryRemovalWorkTest, AChainOfGrownDirectoriesStopsWhenItsListingsSpendTheBudget) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a file system of its own";
    constexpr int kLevels = 10;
    testutil::ExpectInFreshProcess([&] {
        const testutil::PrivateMount mount(MountType::kExt4);
        ASSERT_TRUE(mount.Ok()) << mount.Error();
        const fs::path backup = mount.Path() / "backup";
        fs::path level = backup;
        std::size_t units = 0;
        for (int i = 0; i < kLevels; ++i) {
            if (i > 0) level /= "d";
            fs::create_directory(level);
            GrowToAListingOfMany(level);
            units += ListingUnitsOf(level);
        }
        Write(level / "data", "d");
        // Far more than the names of the chain could spend.
        ASSERT_GE(units, 100u * kLevels);
        const zelko::Directory top = zelko::Directory::OpenTrusted(mount.Path().string());

        const int result = top.RemoveTree("backup", units / 2);
        EXPECT_EQ(result, ENOTEMPTY) << std::strerror(result);
        ASSERT_EQ(top.KindOf("backup"), zelko::Directory::Kind::kDirectory) << "the backup stays";
        EXPECT_GT(CountBelow(backup), 0u) << "names left";
    });
}

// A directory grown and emptied by another user costs a whole listing each
// time it is looked at. What a removal returns says what it left: a
// directory gone is reported so even when the budget had no room for the
// last look that would have seen it empty, and a budget too small for the
// first listing leaves everything, reported as not empty.
TEST(DirectoryRemovalWorkTest, AGrownDirectoryIsReportedAsTheRemovalLeftIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a file system of its own";
    enum class Call { kRemoveTree, kRemoveContents };
    struct Case {
        const char* what;
        Call call;
        bool holdsAFile;
        // From what one listing of the directory spends.
        std::size_t (*budget)(std::size_t listing);
        int result;
        bool kept;  // the directory stays, with its file
    };
    const auto shortOfOneListing = +[](std::size_t listing) { return listing / 2; };
    // Room for the listing that removes the file, not for a second one.
    const auto oneListingAndTheFile =
        +[](std::size_t listing) { return listing + 1 + listing / 2; };
    const Case cases[] = {
        {"a file, short of one listing", Call::kRemoveTree, true, shortOfOneListing, ENOTEMPTY,
         true},
        {"a file, one listing and the file", Call::kRemoveTree, true, oneListingAndTheFile, 0,
         false},
        {"nothing, short of one listing", Call::kRemoveTree, false, shortOfOneListing, 0, false},
        {"contents: a file, short of one listing", Call::kRemoveContents, true, shortOfOneListing,
         ENOTEMPTY, true},
    };
    testutil::ExpectInFreshProcess([&] {
        const testutil::PrivateMount mount(MountType::kExt4);
        ASSERT_TRUE(mount.Ok()) << mount.Error();
        const zelko::Directory top = zelko::Directory::OpenTrusted(mount.Path().string());
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string name = "grown-" + std::to_string(n++);
            const fs::path grown = mount.Path() / name;
            fs::create_directory(grown);
            GrowToAListingOfMany(grown);
            if (c.holdsAFile) Write(grown / "data", "d");
            const std::size_t listing = ListingUnitsOf(grown);
            ASSERT_GE(listing, 100u) << "grown";
            const std::size_t budget = c.budget(listing);

            const int result = c.call == Call::kRemoveTree ? top.RemoveTree(name, budget)
                                                           : top.Open(name).RemoveContents(budget);

            EXPECT_EQ(result, c.result) << std::strerror(result);
            EXPECT_EQ(top.KindOf(name) == zelko::Directory::Kind::kMissing, !c.kept)
                << (c.kept ? "not kept" : "not gone");
            if (c.kept && c.holdsAFile) {
                EXPECT_EQ(testutil::ReadFile(grown / "data"), "d");
            }
        }
    });
}

}  // namespace directory_test
