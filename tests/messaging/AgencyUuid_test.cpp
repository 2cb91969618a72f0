#include "messaging/AgencyUuid.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Logger.h"
#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/Scratch.h"
#include "tests/common/SecondName.h"

namespace fs = boost::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path.string(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string Bytes(const boost::uuids::uuid& uuid) {
    return std::string(reinterpret_cast<const char*>(uuid.data), uuid.size());
}

fs::path IdentityFile() {
    return fs::path(testutil::UseScratchWorkingDirectory()) / "AgencyUuid.dat";
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The identity is process-wide and kept once read: every case runs in a
// fresh process with a working directory of its own.

const std::string kTwentyBytes = "0123456789abcdefWXYZ";

TEST(AgencyUuidTest, MissingFileGetsANewRandomIdentity) {
    testutil::ExpectInFreshProcess([] {
        const boost::uuids::uuid first = GetAgencyUuid();
        EXPECT_FALSE(first.is_nil());
        EXPECT_EQ(first.version(), boost::uuids::uuid::version_random_number_based);
        EXPECT_EQ(first.variant(), boost::uuids::uuid::variant_rfc_4122);
        EXPECT_EQ(testutil::ReadFile(IdentityFile()), Bytes(first));
        EXPECT_EQ(GetAgencyUuid(), first);
    });
}

TEST(AgencyUuidTest, IdentitySurvivesARestart) {
    // Two runs in one working directory: the second reads what the first
    // wrote. The first run is a child of the second.
    testutil::ExpectInFreshProcess([] {
        const pid_t child = ::fork();
        if (child == 0) {
            GetAgencyUuid();
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string written = testutil::ReadFile(IdentityFile());
        ASSERT_EQ(written.size(), 16u);
        EXPECT_EQ(Bytes(GetAgencyUuid()), written);
        EXPECT_EQ(testutil::ReadFile(IdentityFile()), written);
    });
}

TEST(AgencyUuidTest, LongerFileGivesItsFirstSixteenBytesAndStays) {
    testutil::ExpectInFreshProcess([] {
        WriteFile(IdentityFile(), kTwentyBytes);
        EXPECT_EQ(Bytes(GetAgencyUuid()), kTwentyBytes.substr(0, 16));
        EXPECT_EQ(testutil::ReadFile(IdentityFile()), kTwentyBytes);
    });
}

TEST(AgencyUuidTest, ShorterFileIsReplaced) {
    testutil::ExpectInFreshProcess([] {
        WriteFile(IdentityFile(), "0123456789");
        const boost::uuids::uuid uuid = GetAgencyUuid();
        EXPECT_EQ(uuid.version(), boost::uuids::uuid::version_random_number_based);
        EXPECT_EQ(testutil::ReadFile(IdentityFile()), Bytes(uuid));
    });
}

TEST(AgencyUuidTest, ZeroIdentityIsReadOnEveryCallAndNeverReplaced) {
    testutil::ExpectInFreshProcess([] {
        const std::string zeros(16, '\0');
        WriteFile(IdentityFile(), zeros);
        EXPECT_TRUE(GetAgencyUuid().is_nil());
        EXPECT_TRUE(GetAgencyUuid().is_nil());
        EXPECT_EQ(testutil::ReadFile(IdentityFile()), zeros);
        // Not kept: the next call reads the file again.
        WriteFile(IdentityFile(), kTwentyBytes);
        EXPECT_EQ(Bytes(GetAgencyUuid()), kTwentyBytes.substr(0, 16));
    });
}

TEST(AgencyUuidTest, DirectoryInPlaceIsLoggedAndGivesTheZeroIdentity) {
    testutil::ExpectInFreshProcess([] {
        const fs::path log = fs::path(testutil::MakeScratchDirectory("verrin-uuid-log")) / "day";
        zelko::Logger::GetInstance().Open(log.string());
        fs::create_directory(IdentityFile());
        EXPECT_TRUE(GetAgencyUuid().is_nil());
        EXPECT_TRUE(GetAgencyUuid().is_nil());
        EXPECT_TRUE(fs::is_directory(IdentityFile()));
        const std::string text = testutil::ReadFile(log.string() + ".log");
        EXPECT_EQ(Count(text, "\tagency uuid generate error: "), 2u) << text;
        EXPECT_EQ(Count(text, "\tGetAgencyUuid:"), 2u) << text;
        fs::remove_all(log.parent_path());
    });
}

// The working directory is shared with other users: a link in place of the
// identity file is neither read nor written through.
TEST(AgencyUuidTest, LinkInPlaceIsNotFollowed) {
    testutil::ExpectInFreshProcess([] {
        const fs::path elsewhere = testutil::MakeScratchDirectory("verrin-uuid-target");
        WriteFile(elsewhere / "long", kTwentyBytes);
        fs::create_symlink(elsewhere / "long", IdentityFile());
        EXPECT_TRUE(GetAgencyUuid().is_nil());

        fs::remove(IdentityFile());
        fs::create_symlink(elsewhere / "missing", IdentityFile());
        const boost::uuids::uuid fresh = GetAgencyUuid();
        EXPECT_FALSE(fresh.is_nil());
        EXPECT_FALSE(fs::exists(elsewhere / "missing"));
        EXPECT_EQ(GetAgencyUuid(), fresh);  // kept for this run
        fs::remove_all(elsewhere);
    });
    testutil::ExpectInFreshProcess([] {
        const fs::path elsewhere = testutil::MakeScratchDirectory("verrin-uuid-target");
        WriteFile(elsewhere / "short", "short");
        fs::create_symlink(elsewhere / "short", IdentityFile());
        EXPECT_FALSE(GetAgencyUuid().is_nil());
        EXPECT_EQ(testutil::ReadFile(elsewhere / "short"), "short");
        EXPECT_TRUE(fs::is_symlink(IdentityFile()));
        fs::remove_all(elsewhere);
    });
}

// Another's file given the identity file's name as a second name is
// neither read nor written, as for a link: a short one is not replaced, and
// the new identity holds for this run only; a long one is no identity.
TEST(AgencyUuidTest, ASecondNameInPlaceIsNeitherReadNorWritten) {
    testutil::ExpectInFreshProcess([] {
        const testutil::SecondNamedFile other("short");
        other.LinkAt(IdentityFile());
        const boost::uuids::uuid fresh = GetAgencyUuid();
        EXPECT_FALSE(fresh.is_nil());
        EXPECT_EQ(GetAgencyUuid(), fresh);
        EXPECT_EQ(other.State(), other.Initial());
    });
    testutil::ExpectInFreshProcess([] {
        const testutil::SecondNamedFile other(kTwentyBytes);
        other.LinkAt(IdentityFile());
        EXPECT_TRUE(GetAgencyUuid().is_nil());
        EXPECT_EQ(other.State(), other.Initial());
    });
}

// A FIFO in place of the identity file is no identity: it is reported like
// any file that is not a regular one, and neither read nor written, so the
// start of the publisher never waits on it. This covers the size check only,
// which refuses the FIFO (the error line is its own) before any open; the
// opens that cannot wait are held by the lease test below.
TEST(AgencyUuidTest, FifoInPlaceIsLoggedAndGivesTheZeroIdentityWithoutWaiting) {
    testutil::ExpectInFreshProcess([] {
        const fs::path log = fs::path(testutil::MakeScratchDirectory("verrin-uuid-log")) / "day";
        zelko::Logger::GetInstance().Open(log.string());
        testutil::PlantFifo(IdentityFile());
        boost::uuids::uuid got{};
        EXPECT_TRUE(testutil::EndsWithoutWaitingOn(IdentityFile(), [&] { got = GetAgencyUuid(); }));
        EXPECT_TRUE(got.is_nil());
        EXPECT_TRUE(testutil::IsFifo(IdentityFile()));
        const std::string text = testutil::ReadFile(log.string() + ".log");
        EXPECT_EQ(Count(text, "\tagency uuid generate error: "), 1u) << text;
        fs::remove_all(log.parent_path());
    });
}

// Another process's lease on path. An open of ours that conflicts with it
// (any open against a write lease, one for writing against a read lease)
// waits until the holder gives the lease up, or for the kernel's lease-break
// time (45 s by default); an open that cannot block fails at once instead.
class LeaseHolder {
public:
    // lease: F_RDLCK or F_WRLCK.
    LeaseHolder(const fs::path& path, int lease) {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) std::abort();
        child_ = ::fork();
        if (child_ == 0) {
            // The break notice would end the holder, and with it the lease.
            ::signal(SIGIO, SIG_IGN);
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(path.c_str(), lease == F_WRLCK ? O_RDWR : O_RDONLY);
            const char taken = fd >= 0 && ::fcntl(fd, F_SETLEASE, lease) == 0;
            (void)!::write(ready[1], &taken, 1);
            char byte;
            (void)!::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char taken = 0;
        taken_ = ::read(ready[0], &taken, 1) == 1 && taken;
        ::close(ready[0]);
    }
    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;
    ~LeaseHolder() { Release(); }

    bool Taken() const { return taken_; }
    void Release() {
        if (child_ <= 0) return;
        ::close(hold_);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int hold_ = -1;
    bool taken_ = false;
};

// The working directory is shared: whoever owns the identity file can hold
// a lease on it. The agent's reads and writes of it use opens that cannot
// wait, so the publisher's start never waits for the holder: the file is
// one that cannot be opened.
TEST(AgencyUuidTest, ALeasedFileIsNeitherReadNorWrittenAndNothingWaits) {
    testutil::ExpectInFreshProcess([] {
        WriteFile(IdentityFile(), kTwentyBytes);
        LeaseHolder holder(IdentityFile(), F_WRLCK);
        ASSERT_TRUE(holder.Taken());
        boost::uuids::uuid got{};
        EXPECT_TRUE(testutil::EndsWithoutWaiting([&] { got = GetAgencyUuid(); },
                                                 [&] { holder.Release(); }));
        EXPECT_TRUE(got.is_nil()) << "read through the lease";
        // Not kept: once the lease is gone the file is read.
        holder.Release();
        EXPECT_EQ(Bytes(GetAgencyUuid()), kTwentyBytes.substr(0, 16));
    });
    testutil::ExpectInFreshProcess([] {
        WriteFile(IdentityFile(), "short");
        LeaseHolder holder(IdentityFile(), F_RDLCK);
        ASSERT_TRUE(holder.Taken());
        boost::uuids::uuid got{};
        EXPECT_TRUE(testutil::EndsWithoutWaiting([&] { got = GetAgencyUuid(); },
                                                 [&] { holder.Release(); }));
        EXPECT_FALSE(got.is_nil()) << "a fresh identity for this run";
        holder.Release();
        EXPECT_EQ(testutil::ReadFile(IdentityFile()), "short");
        EXPECT_EQ(GetAgencyUuid(), got);
    });
}

TEST(AgencyUuidTest, NewFileIsCreatedWithoutExecutePermission) {
    testutil::ExpectInFreshProcess([] {
        ::umask(0);
        GetAgencyUuid();
        struct stat st {};
        ASSERT_EQ(::stat(IdentityFile().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0666u);
    });
}

}  // namespace
