#include "support/FileDescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <fstream>

#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/Scratch.h"

namespace fs = boost::filesystem;
using zelko::FileDescriptor;

namespace {

unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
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

TEST_F(FileDescriptorTest, AddPermissionsNoFollowWidensOnlyWhatThePathItselfIs) {
    using Kind = FileDescriptor::Kind;
    const fs::path file = MakeFile("file", "", fs::owner_read | fs::owner_write);
    const fs::path target = MakeFile("target", "", fs::owner_read | fs::owner_write);
    fs::create_directory(dir_ / "dir");
    fs::create_directory(dir_ / "targetDir");
    fs::permissions(dir_ / "dir", fs::owner_all);
    fs::permissions(dir_ / "targetDir", fs::owner_all);
    fs::create_symlink(target, dir_ / "fileLink");
    fs::create_directory_symlink(dir_ / "targetDir", dir_ / "dirLink");
    testutil::PlantFifo(dir_ / "fifo");
    ::chmod((dir_ / "fifo").c_str(), 0600);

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
        const fs::path path = dir_ / c.name;
        if (c.error == 0) {
            const unsigned before = ModeOf(path);
            FileDescriptor::AddPermissionsNoFollow(path.string(), 0777, c.kind);
            EXPECT_EQ(ModeOf(path), before | 0777u) << "added, not replaced";
            continue;
        }
        int error = 0;
        EXPECT_TRUE(testutil::EndsWithoutWaitingOn(dir_ / "fifo", [&] {
            try {
                FileDescriptor::AddPermissionsNoFollow(path.string(), 0777, c.kind);
            } catch (const fs::filesystem_error& e) {
                error = e.code().value();
                EXPECT_EQ(e.path1(), path);
            }
        }));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(ModeOf(target), 0600u) << "a link never lends its target the rights";
    EXPECT_EQ(ModeOf(dir_ / "targetDir"), 0700u);
    EXPECT_EQ(ModeOf(dir_ / "fifo"), 0600u);
}

}  // namespace
