#include "support/Directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/Scratch.h"

namespace fs = boost::filesystem;

// Named: the folder's tests are compiled as one unit.
namespace directory_test {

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

}  // namespace directory_test
