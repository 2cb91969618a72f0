/*
 * Tests the checkers that decide whether a printer may be used beside the management program, by
 * playing that program's part. A held lock file is its claim on the printer, and a named semaphore
 * is the turn that a checker may take. ManagementClaim sets up both and reads the semaphore back,
 * which shows whether a checker took it, left it alone or returned it. Later tests make chosen
 * allocations fail, plant other files at the semaphore's name, and move checkers into child
 * processes, where a crash or hang becomes a test failure. The fixture's tests use system-wide
 * names and are skipped outside a private IPC namespace.
 */
#include "PrinterLib/PrinterLockChecker.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "PrinterLib/PrinterModelLockChecker.h"
#include "PrinterLib/PrinterMonitoringChecker.h"
#include "db/VerrinDBAccessor.h"
#include "tests/PrinterLib/LockHolder.h"
#include "tests/common/Scratch.h"

namespace fs = boost::filesystem;

namespace {
// Non-throwing allocations on this thread until the one that fails (0: none
// fails). The checkers allocate their parts that way.
thread_local int nothrowAllocationsUntilFailure = 0;
}  // namespace

// Replaces the global non-throwing new for the whole test program. With the counter at 2, the
// first call lowers it to 1 and succeeds, the second lowers it to 0 and returns null; at 0 the
// injection is off, so later calls succeed again. Plain new is not counted, which leaves strings
// and containers alone. The memory comes from the throwing form, so the usual delete fits it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (nothrowAllocationsUntilFailure > 0 && --nothrowAllocationsUntilFailure == 0) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

const std::string kKey = "K47SERIAL01";
const std::string kLockDir = "/var/tmp/zelko/kelmhub/tmp/";
// This name and the semaphore's must match what the checkers build from the key; otherwise they
// would look elsewhere and find no claim.
const std::string kLockFile = kLockDir + "KelmAPILockFile_" + kKey;
const std::string kSemaphore = "Global_KelmAPILock_" + kKey;

enum class File { kNone, kFree, kHeld, kLinkToHeld, kFifo, kDirectory };
// A semaphore is never made with a negative value, so -1 can stand for its absence both in the
// tables and in SemaphoreValue.
constexpr int kNoSemaphore = -1;

// The management program's side of one case: the lock file in some shape
// and the printer semaphore with some value.
class ManagementClaim {
public:
    ManagementClaim(File file, int semaphoreValue) {
        // Clears what an earlier case left. remove_all is needed because the lock file may be a
        // directory; a link is removed without its target, hence the second call.
        fs::remove_all(kLockFile);
        fs::remove(kLockDir + "target");
        switch (file) {
            case File::kNone:
                break;
            case File::kFree:
                ::close(::open(kLockFile.c_str(), O_CREAT | O_WRONLY, 0644));
                break;
            case File::kHeld:
                holder_ = std::make_unique<testutil::LockHolder>(kLockFile);
                break;
            // The target is truly held, so the link is the one thing that sets this case apart
            // from kHeld.
            case File::kLinkToHeld:
                holder_ = std::make_unique<testutil::LockHolder>(kLockDir + "target");
                fs::create_symlink(kLockDir + "target", kLockFile);
                break;
            // Opening a FIFO can block until its other end is opened, so this shape also shows
            // that the checker does not wait there.
            case File::kFifo:
                ::mkfifo(kLockFile.c_str(), 0644);
                break;
            case File::kDirectory:
                fs::create_directory(kLockFile);
                break;
        }
        if (holder_) {
            // EXPECT rather than ASSERT, which returns from the function and cannot be used in a
            // constructor.
            EXPECT_TRUE(holder_->Held());
        }
        if (semaphoreValue != kNoSemaphore) {
            semaphore_ = std::make_unique<testutil::NamedSemaphore>(kSemaphore, semaphoreValue);
            EXPECT_TRUE(semaphore_->Made());
        }
    }
    ~ManagementClaim() {
        // Lets go of the lock before the file goes; the semaphore, a member, ends after this body.
        holder_.reset();
        fs::remove_all(kLockFile);
        fs::remove(kLockDir + "target");
    }
    int SemaphoreValue() const { return semaphore_ ? semaphore_->Value() : kNoSemaphore; }

private:
    std::unique_ptr<testutil::LockHolder> holder_;
    std::unique_ptr<testutil::NamedSemaphore> semaphore_;
};

class PrinterLockCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, and it comes before the shared lock
        // directory is touched.
        if (!testutil::InPrivateIpcNamespace()) {
            GTEST_SKIP() << "needs the private namespaces of the end-to-end runner";
        }
        fs::create_directories(kLockDir);
    }
};

struct TryLockCase {
    const char* name;
    File file;
    int semaphore;
    PIOErr result;
    bool locked;
    bool inUse;
    int valueWhileHeld;  // the semaphore's value while the checker lives
};

// A printer is in use once its lock file is held and its semaphore exists, whatever the value. It
// is locked only if the checker could also take the semaphore from 1 to 0. At zero it is therefore
// in use but not locked, with the result Fatal.
const TryLockCase kTryLockCases[] = {
    {"no lock file", File::kNone, 1, PIOErr::NoFile, false, false, 1},
    {"file held by nobody", File::kFree, 1, PIOErr::FileAlreadyExists, false, false, 1},
    {"held, no semaphore", File::kHeld, kNoSemaphore, PIOErr::NotOpen, false, false, kNoSemaphore},
    {"held, semaphore at zero", File::kHeld, 0, PIOErr::Fatal, false, true, 0},
    {"held, semaphore at one", File::kHeld, 1, PIOErr::OK, true, true, 0},
    {"link to a held file", File::kLinkToHeld, 1, PIOErr::NotOpen, false, false, 1},
    {"FIFO in its place", File::kFifo, 1, PIOErr::NotOpen, false, false, 1},
    {"directory in its place", File::kDirectory, 1, PIOErr::NotOpen, false, false, 1},
};

TEST_F(PrinterLockCheckerTest, TryLockTable) {
    for (const TryLockCase& c : kTryLockCases) {
        SCOPED_TRACE(c.name);
        ManagementClaim claim(c.file, c.semaphore);
        {
            // The inner block ends the checker before the last check. In the row with the
            // semaphore at one, the value runs from 1 to 0 while the checker lives and back to 1
            // after it.
            PrinterLockChecker checker;
            ASSERT_EQ(PrinterLockChecker::Make(kKey, checker), PIOErr::OK);
            EXPECT_EQ(checker.TryLockResult(), c.result);
            EXPECT_EQ(checker.IsLocked(), c.locked);
            EXPECT_EQ(checker.IsInUse(), c.inUse);
            EXPECT_EQ(claim.SemaphoreValue(), c.valueWhileHeld);
        }
        // Given back on destruction; never taken twice, never posted without
        // having been taken.
        EXPECT_EQ(claim.SemaphoreValue(), c.semaphore);
    }
}

// Any user can make the lock directory's tree in the shared /var/tmp and
// swap a directory of it for a link: a held lock file reached through the
// link is no claim of the management program's.
TEST_F(PrinterLockCheckerTest, ALinkInPlaceOfTheLockDirectoryIsNoClaim) {
    // Without the trailing slash the path names the directory entry itself, which is what has to
    // be renamed and replaced by a link; it also lets the suffixes be appended.
    const std::string dir = kLockDir.substr(0, kLockDir.size() - 1);
    const std::string elsewhere = dir + "-elsewhere";
    fs::create_directories(elsewhere);
    fs::rename(dir, dir + "-aside");
    fs::create_directory_symlink(elsewhere, dir);
    {
        // The file is truly held and the semaphore stands at one, so the linked directory alone
        // accounts for NotOpen.
        const testutil::LockHolder holder(elsewhere + "/KelmAPILockFile_" + kKey);
        ASSERT_TRUE(holder.Held());
        const testutil::NamedSemaphore semaphore(kSemaphore, 1);
        PrinterLockChecker checker;
        ASSERT_EQ(PrinterLockChecker::Make(kKey, checker), PIOErr::OK);
        EXPECT_EQ(checker.TryLockResult(), PIOErr::NotOpen);
        EXPECT_FALSE(checker.IsLocked());
        EXPECT_EQ(semaphore.Value(), 1);
    }
    // Removes only the link, which frees the name so that the real directory can return for the
    // tests that follow.
    fs::remove(dir);
    fs::rename(dir + "-aside", dir);
    fs::remove_all(elsewhere);
}

// A probe sees the same claim as a real checker but does not take the semaphore: with the file
// held and the value at one it reports in use, yet is not locked and leaves the one in place.
TEST_F(PrinterLockCheckerTest, ProbeOnlyLooks) {
    const struct {
        File file;
        int semaphore;
        bool inUse;
    } cases[] = {
        {File::kNone, 1, false}, {File::kFree, 1, false}, {File::kHeld, kNoSemaphore, false},
        {File::kHeld, 0, true},  {File::kHeld, 1, true},
    };
    for (const auto& c : cases) {
        // Gives each case its own number: a held file is 2, so its three cases trace as 19, 20 and
        // 21.
        SCOPED_TRACE(static_cast<int>(c.file) * 10 + c.semaphore);
        ManagementClaim claim(c.file, c.semaphore);
        PrinterLockChecker checker;
        ASSERT_EQ(PrinterLockChecker::Make(kKey, PrinterLockChecker::ProbeOnly(), checker),
                  PIOErr::OK);
        EXPECT_EQ(checker.IsInUse(), c.inUse);
        EXPECT_FALSE(checker.IsLocked());
        EXPECT_EQ(claim.SemaphoreValue(), c.semaphore);
    }
}

// A full claim for kKey exists throughout. Make itself still answers OK for these keys; the
// refusal appears in TryLockResult, as Sequence rather than NoFile or NotOpen.
TEST_F(PrinterLockCheckerTest, KeyThatIsNoSafeNameFindsNothing) {
    ManagementClaim claim(File::kHeld, 1);
    for (const char* key : {"", "../tmp/KelmAPILockFile_K47SERIAL01", "a/b", ".."}) {
        SCOPED_TRACE(key);
        PrinterLockChecker checker;
        ASSERT_EQ(PrinterLockChecker::Make(key, checker), PIOErr::OK);
        EXPECT_EQ(checker.TryLockResult(), PIOErr::Sequence);
        EXPECT_FALSE(checker.IsLocked());
        EXPECT_FALSE(checker.IsInUse());
    }
    EXPECT_EQ(claim.SemaphoreValue(), 1);
}

TEST_F(PrinterLockCheckerTest, DefaultAndMovedCheckersGrantAndReleaseOnce) {
    // A checker that Make never filled grants everything, so a caller has to look at Make's result
    // before it relies on the answers.
    PrinterLockChecker empty;
    EXPECT_TRUE(empty.IsLocked());
    EXPECT_TRUE(empty.IsInUse());

    ManagementClaim claim(File::kHeld, 1);
    {
        PrinterLockChecker first;
        ASSERT_EQ(PrinterLockChecker::Make(kKey, first), PIOErr::OK);
        ASSERT_TRUE(first.IsLocked());
        // The move hands over the duty to post. Both objects end with this block, and a second
        // post from first would leave the semaphore at 2 instead of 1.
        PrinterLockChecker second(std::move(first));
        EXPECT_TRUE(second.IsLocked());
        EXPECT_EQ(claim.SemaphoreValue(), 0);
    }
    EXPECT_EQ(claim.SemaphoreValue(), 1);
}

TEST_F(PrinterLockCheckerTest, ModelSemaphoreNameIsTrimmed) {
    // Longer than the cut at 242. The prefix _KelmAPI_ adds 9 characters, and the sem. in front of
    // the file in /dev/shm adds 4, which makes 255, the longest file name Linux allows.
    const std::string longModel(300, 'A');
    // The semaphore is made under the name in the table, so IsLocked is true only if the checker
    // derives that same name from the model. ZELKO VT-K4700 Series Comm Driver loses its prefix
    // and suffix, which leaves VT-K4700 Series after _KelmAPI_.
    const struct {
        const char* name;
        std::string model;
        std::string semaphore;  // the name the management program made
        bool locked;
    } cases[] = {
        {"prefix and suffix dropped", "ZELKO VT-K4700 Series Comm Driver",
         "_KelmAPI_VT-K4700 Series", true},
        {"plain name", "VT-K4700 Series", "_KelmAPI_VT-K4700 Series", true},
        {"other model", "VT-K2700 Series", "_KelmAPI_VT-K4700 Series", false},
        {"exactly the suffix is kept", " Comm Driver", "_KelmAPI_ Comm Driver", true},
        {"only the prefix: no semaphore", "ZELKO ", "_KelmAPI_", false},
        {"empty: no semaphore", "", "_KelmAPI_", false},
        {"long name cut to 242", longModel, "_KelmAPI_" + longModel.substr(0, 242), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::NamedSemaphore semaphore(c.semaphore, 1);
        ASSERT_TRUE(semaphore.Made());
        PrinterModelLockChecker checker;
        ASSERT_EQ(PrinterModelLockChecker::Make(c.model, checker), PIOErr::OK);
        EXPECT_EQ(checker.IsLocked(), c.locked);
        // Read while the checker still lives: the model checker looks for its semaphore but does
        // not take it, even when it answers locked.
        EXPECT_EQ(semaphore.Value(), 1);
    }
}

// The model's semaphore grants both answers whatever the printer's own claim says, even with the
// printer semaphore at zero. Without it, access needs the printer semaphore to be taken, while
// monitoring needs only that the printer is in use. A probe takes nothing and so gets monitoring
// without access.
TEST_F(PrinterLockCheckerTest, MonitoringCheckerAnswers) {
    const std::string model = "ZELKO VT-K4700 Series";
    const struct {
        const char* name;
        File file;
        int semaphore;
        bool modelSemaphore;
        bool probe;
        bool hasAccess;
        bool monitoringAllowed;
    } cases[] = {
        {"nothing published", File::kNone, kNoSemaphore, false, false, false, false},
        {"model semaphore grants all", File::kNone, kNoSemaphore, true, false, true, true},
        {"model semaphore, probe", File::kHeld, 0, true, true, true, true},
        {"printer semaphore taken", File::kHeld, 1, false, false, true, true},
        {"printer semaphore busy", File::kHeld, 0, false, false, false, true},
        {"probe takes nothing", File::kHeld, 1, false, true, false, true},
        {"file free", File::kFree, 1, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManagementClaim claim(c.file, c.semaphore);
        // Declared outside the if so that it lasts until the checker below has answered and ended.
        std::unique_ptr<testutil::NamedSemaphore> modelSemaphore;
        if (c.modelSemaphore) {
            modelSemaphore =
                std::make_unique<testutil::NamedSemaphore>("_KelmAPI_VT-K4700 Series", 1);
        }
        PrinterMonitoringChecker checker;
        ASSERT_EQ(c.probe ? PrinterMonitoringChecker::Make(
                                kKey, model, PrinterMonitoringChecker::ProbeOnly(), checker)
                          : PrinterMonitoringChecker::Make(kKey, model, checker),
                  PIOErr::OK);
        EXPECT_EQ(checker.HasAccess(), c.hasAccess);
        EXPECT_EQ(checker.IsMonitoringAllowed(), c.monitoringAllowed);
    }
}

// Uses no fixture: an empty checker needs neither lock file nor semaphore, so this also runs
// outside the private namespaces.
TEST(PrinterMonitoringCheckerTest, EmptyCheckerGrantsEverything) {
    PrinterMonitoringChecker empty;
    EXPECT_TRUE(empty.HasAccess());
    EXPECT_TRUE(empty.IsMonitoringAllowed());
}

// Fails the n-th non-throwing allocation of make, for n = 1, 2, ... until
// make succeeds; each failure must answer BadMemory, leave out as it was
// and hold nothing. Returns the number of allocations that were failed.
template <typename Make>
int FailEachAllocation(const Make& make, int semaphoreValue, const ManagementClaim& claim) {
    int failed = 0;
    // The limit ends the loop if make never succeeds. For a make with three allocations, n = 1 to
    // 3 fail in turn; at n = 4 the counter stops at 1, make succeeds and 3 is returned.
    for (int n = 1; n < 20; ++n) {
        PrinterMonitoringChecker out;
        nothrowAllocationsUntilFailure = n;
        const PIOErr made = make(out);
        // Zero means that the n-th allocation was reached and failed; any other value means that
        // make needed fewer than n.
        const bool allocationFailed = nothrowAllocationsUntilFailure == 0;
        // Switched off before the checks, so that no allocation made by the test framework is the
        // one to fail.
        nothrowAllocationsUntilFailure = 0;
        if (!allocationFailed) {
            EXPECT_EQ(made, PIOErr::OK);
            return failed;
        }
        SCOPED_TRACE(n);
        EXPECT_EQ(made, PIOErr::BadMemory);
        // An empty checker grants everything, so both answers being true is the sign that out was
        // left alone.
        EXPECT_TRUE(out.HasAccess() && out.IsMonitoringAllowed()) << "out was changed";
        EXPECT_EQ(claim.SemaphoreValue(), semaphoreValue) << "a failed checker holds the printer";
        ++failed;
    }
    ADD_FAILURE() << "never succeeded";
    return failed;
}

// The counts are lower limits, so make may allocate more. They also prove that the injected
// failures reach the checkers at all: a count of zero would pass every check inside the loop.
TEST_F(PrinterLockCheckerTest, CheckerThatCannotBeMadeAnswersBadMemoryAndHoldsNothing) {
    const std::string model = "ZELKO VT-K4700 Series";
    ManagementClaim claim(File::kHeld, 1);
    // The lock's parts, the model's name and the record.
    EXPECT_GE(FailEachAllocation(
                  [&](PrinterMonitoringChecker& out) {
                      return PrinterMonitoringChecker::Make(kKey, model, out);
                  },
                  1, claim),
              3);
    // The probing form is a separate overload and gets its own run; it must fail just as cleanly
    // although it has nothing to give back.
    EXPECT_GE(FailEachAllocation(
                  [&](PrinterMonitoringChecker& out) {
                      return PrinterMonitoringChecker::Make(
                          kKey, model, PrinterMonitoringChecker::ProbeOnly(), out);
                  },
                  1, claim),
              3);
    EXPECT_EQ(claim.SemaphoreValue(), 1);
}

TEST_F(PrinterLockCheckerTest, PartsThatCannotBeMadeLeaveTheirTargetAsItWas) {
    ManagementClaim claim(File::kHeld, 1);
    PrinterLockChecker lock;
    nothrowAllocationsUntilFailure = 1;
    EXPECT_EQ(PrinterLockChecker::Make(kKey, lock), PIOErr::BadMemory);
    // The failure above has brought the counter down to 0, so it is set again for the second
    // overload.
    nothrowAllocationsUntilFailure = 1;
    EXPECT_EQ(PrinterLockChecker::Make(kKey, PrinterLockChecker::ProbeOnly(), lock),
              PIOErr::BadMemory);
    nothrowAllocationsUntilFailure = 0;
    // Still the default checker, which grants everything.
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(lock.IsInUse());
    EXPECT_EQ(claim.SemaphoreValue(), 1);

    testutil::NamedSemaphore semaphore("_KelmAPI_VT-K4700 Series", 1);
    ASSERT_TRUE(semaphore.Made());
    PrinterModelLockChecker model;
    nothrowAllocationsUntilFailure = 1;
    EXPECT_EQ(PrinterModelLockChecker::Make("VT-K4700 Series", model), PIOErr::BadMemory);
    nothrowAllocationsUntilFailure = 0;
    // Unlike an empty lock checker, an empty model checker does not grant. Its semaphore does
    // exist here, so true would mean that the failed Make had stored something.
    EXPECT_FALSE(model.IsLocked());
    // An empty model allocates nothing.
    nothrowAllocationsUntilFailure = 1;
    // With the counter at 1, a single allocation would turn this OK into BadMemory.
    EXPECT_EQ(PrinterModelLockChecker::Make("", model), PIOErr::OK);
    nothrowAllocationsUntilFailure = 0;
}

// What may lie at a semaphore's name in /dev/shm, which every user can write.
enum class Planted {
    kEmptyOfNobody,
    kEmptyOfRoot,
    kShortOfRoot,
    kFifoOfNobody,
    kLinkOfNobody,      // to a real semaphore of root
    kHardLinkOfNobody,  // to a semaphore of root at one that all may write
    kRealOfNobody,      // a semaphore at one, made through the C library
};

// The C library keeps a named semaphore as a file of this name, which lets the tests put other
// things where sem_open looks.
std::string SemaphoreFile(const std::string& semaphore) { return "/dev/shm/sem." + semaphore; }

// Runs make in a child process that has become nobody; true when it
// succeeded there.
bool AsNobody(const std::function<bool()>& make) {
    // The change of user happens in a child because it cannot be undone once all three user ids
    // are set. It needs root; if any step fails, make is not run and the result is false.
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return false;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The user id goes last: without root's rights the process could no longer change its
        // groups.
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                             ::setresuid(uid, uid, uid) == 0;
        ::_exit(dropped && make() ? 0 : 1);
    }
    int status;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeFileOfSize(const std::string& path, off_t size) {
    // O_EXCL refuses a file that is already there, so success means that this call made it, with
    // the caller as owner.
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, size) == 0;
    if (fd >= 0) ::close(fd);
    return made;
}

bool MakeSemaphoreAtOne(const std::string& semaphore) {
    // sem_close ends only this process's use of the semaphore; its name and its value of one stay
    // until it is unlinked.
    sem_t* made = ::sem_open(("/" + semaphore).c_str(), O_CREAT | O_EXCL, 0644, 1);
    return made != SEM_FAILED && ::sem_close(made) == 0;
}

// One planted file at a semaphore's name, removed with whatever it points to.
class PlantedFile {
public:
    PlantedFile(Planted kind, const std::string& semaphore)
        : path_(SemaphoreFile(semaphore)), target_(semaphore + "_target") {
        // Leftovers at either name would make the exclusive creations below fail.
        Remove();
        switch (kind) {
            case Planted::kEmptyOfNobody:
                made_ = AsNobody([&] { return MakeFileOfSize(path_, 0); });
                break;
            case Planted::kEmptyOfRoot:
                made_ = MakeFileOfSize(path_, 0);
                break;
            case Planted::kShortOfRoot:
                // One byte short is the closest case a size check must still refuse.
                made_ = MakeFileOfSize(path_, sizeof(sem_t) - 1);
                break;
            case Planted::kFifoOfNobody:
                made_ = AsNobody([&] { return ::mkfifo(path_.c_str(), 0666) == 0; });
                break;
            case Planted::kLinkOfNobody:
                // The target is made before the change of user, so it belongs to root. Only the
                // link is nobody's: whoever follows it reaches a real semaphore.
                made_ = MakeSemaphoreAtOne(target_) && AsNobody([&] {
                            return ::symlink(SemaphoreFile(target_).c_str(), path_.c_str()) == 0;
                        });
                break;
            // A hard link is the same file as its target, so the owner seen at the planted name is
            // root. What differs is the mode 0666 and the count of two links.
            case Planted::kHardLinkOfNobody:
                // Writable by all, so the kernel lets nobody link it.
                made_ = MakeSemaphoreAtOne(target_) &&
                        ::chmod(SemaphoreFile(target_).c_str(), 0666) == 0 && AsNobody([&] {
                            return ::link(SemaphoreFile(target_).c_str(), path_.c_str()) == 0;
                        });
                break;
            case Planted::kRealOfNobody:
                made_ = AsNobody([&] { return MakeSemaphoreAtOne(semaphore); });
                break;
        }
        // Read once everything is planted. Kinds without a target give an empty string here and
        // later, so TargetUnchanged holds for them without saying anything.
        targetBytes_ = TargetBytes();
    }
    // A copy would unlink the files while the first object still counts on them.
    PlantedFile(const PlantedFile&) = delete;
    PlantedFile& operator=(const PlantedFile&) = delete;
    ~PlantedFile() { Remove(); }

    bool Made() const { return made_; }
    // What a link points to holds what it held when it was planted.
    bool TargetUnchanged() const { return TargetBytes() == targetBytes_; }

private:
    std::string TargetBytes() const {
        std::ifstream file(SemaphoreFile(target_), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    void Remove() {
        ::unlink(path_.c_str());
        ::unlink(SemaphoreFile(target_).c_str());
    }

    std::string path_;
    std::string target_;
    std::string targetBytes_;
    bool made_ = false;
};

// What the checkers answered in a child process.
struct Answers {
    // The struct crosses a pipe as raw bytes, so it may hold plain values only, no strings or
    // pointers.
    PIOErr tryLock;
    bool locked;
    bool inUse;
    bool probeInUse;
    bool modelLocked;
};

// Runs ask in a child process, so that a checker that crashes fails the
// test instead of ending the test program.
::testing::AssertionResult AnswersOfChild(const std::function<Answers()>& ask, Answers& out) {
    int channel[2];
    if (::pipe(channel) != 0) return ::testing::AssertionFailure() << "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return ::testing::AssertionFailure() << "no child";
    if (pid == 0) {
        ::close(channel[0]);
        const Answers answers = ask();
        // So few bytes go through a pipe in one piece, so the parent's single read gets the whole
        // struct or nothing.
        const bool sent = ::write(channel[1], &answers, sizeof answers) == sizeof answers;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    struct pollfd ready = {channel[0], POLLIN, 0};
    // A hang guard only: the answers come at once.
    const bool hung = ::poll(&ready, 1, 10000) != 1;
    const bool answered = !hung && ::read(channel[0], &out, sizeof out) == sizeof out;
    ::close(channel[0]);
    // Must come before the wait, which would otherwise never return for a child that hangs.
    if (hung) ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    // Tested before the signal, because a hung child was just killed and would otherwise be
    // reported as a crash.
    if (hung) return ::testing::AssertionFailure() << "the checker hung";
    if (WIFSIGNALED(status)) {
        return ::testing::AssertionFailure()
               << "the checker was killed by " << ::strsignal(WTERMSIG(status));
    }
    if (!answered || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return ::testing::AssertionFailure()
               << "the checker gave no answer; exit status " << WEXITSTATUS(status);
    }
    return ::testing::AssertionSuccess();
}

const std::string kPlantedKey = "PLANTEDSEM01";
const std::string kPlantedModel = "VT-PLANTED Series";
const std::string kPlantedSemaphore = "Global_KelmAPILock_" + kPlantedKey;
const std::string kPlantedModelSemaphore = "_KelmAPI_" + kPlantedModel;

Answers AskTheCheckers() {
    // Starts with every flag false, so a Make that fails leaves its answers as refusals.
    Answers answers = {};
    PrinterLockChecker lock;
    if (PrinterLockChecker::Make(kPlantedKey, lock) == PIOErr::OK) {
        answers.tryLock = lock.TryLockResult();
        answers.locked = lock.IsLocked();
        answers.inUse = lock.IsInUse();
    }
    // The first checker still lives here. If it took the semaphore, the probe finds it at zero and
    // must still report the printer as in use.
    PrinterLockChecker probe;
    if (PrinterLockChecker::Make(kPlantedKey, PrinterLockChecker::ProbeOnly(), probe) ==
        PIOErr::OK) {
        answers.probeInUse = probe.IsInUse();
    }
    PrinterModelLockChecker model;
    if (PrinterModelLockChecker::Make(kPlantedModel, model) == PIOErr::OK) {
        answers.modelLocked = model.IsLocked();
    }
    return answers;
}

TEST_F(PrinterLockCheckerTest, FileAtTheSemaphoresNameThatIsNoTrustedSemaphoreCannotBeOpened) {
    // With the lock file truly held, the planted file is the only reason for the checkers to
    // refuse.
    testutil::LockHolder holder(kLockDir + "KelmAPILockFile_" + kPlantedKey);
    ASSERT_TRUE(holder.Held());
    const struct {
        const char* name;
        Planted kind;
    } cases[] = {
        {"empty file of nobody", Planted::kEmptyOfNobody},
        {"empty file of root", Planted::kEmptyOfRoot},
        {"file of root shorter than a semaphore", Planted::kShortOfRoot},
        {"FIFO", Planted::kFifoOfNobody},
        {"link to a semaphore of root", Planted::kLinkOfNobody},
        {"hard link to a semaphore of root that all may write", Planted::kHardLinkOfNobody},
        {"semaphore of another user", Planted::kRealOfNobody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same kind is planted at the printer's and at the model's name, so one child tests
        // both ways of opening a semaphore.
        PlantedFile printer(c.kind, kPlantedSemaphore);
        PlantedFile model(c.kind, kPlantedModelSemaphore);
        ASSERT_TRUE(printer.Made() && model.Made());
        Answers answers;
        const ::testing::AssertionResult answered = AnswersOfChild(AskTheCheckers, answers);
        EXPECT_TRUE(answered);
        // Without an answer from the child the struct holds nothing to compare.
        if (!answered) continue;
        EXPECT_EQ(answers.tryLock, PIOErr::NotOpen);
        EXPECT_FALSE(answers.locked);
        EXPECT_FALSE(answers.inUse);
        EXPECT_FALSE(answers.probeInUse);
        EXPECT_FALSE(answers.modelLocked);
        // Taking or posting a semaphore through the link would change the target's bytes.
        EXPECT_TRUE(printer.TargetUnchanged() && model.TargetUnchanged());
    }
}

// The shared database as the management program's user owns it, for as
// long as this object lives.
class DatabaseOfNobody {
public:
    DatabaseOfNobody()
        : scratch_(testutil::MakeScratchDirectory("verrin-semaphore")), previous_(GetDBPath()) {
        const std::string database = scratch_ + "/database.db";
        const struct passwd* nobody = ::getpwnam("nobody");
        // Giving the file to another user needs root, as does the rest of this setup.
        made_ = nobody != nullptr && MakeFileOfSize(database, 0) &&
                ::chown(database.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
        // The path holds for the whole process, and a child forked later inherits it, which is how
        // the checkers in AnswersOfChild see this database.
        SetDBPath(database);
    }
    DatabaseOfNobody(const DatabaseOfNobody&) = delete;
    DatabaseOfNobody& operator=(const DatabaseOfNobody&) = delete;
    ~DatabaseOfNobody() {
        // Restored before the directory goes, so that the path does not point at a deleted file.
        SetDBPath(previous_);
        fs::remove_all(scratch_);
    }

    bool Made() const { return made_; }

private:
    std::string scratch_;
    std::string previous_;
    bool made_ = false;
};

// The same planted semaphore of nobody is refused with NotOpen in the test above. Here the
// database belongs to nobody too, and that alone turns the answers around.
TEST_F(PrinterLockCheckerTest, SemaphoreOfTheDatabasesOwnerIsUsed) {
    DatabaseOfNobody database;
    ASSERT_TRUE(database.Made());
    testutil::LockHolder holder(kLockDir + "KelmAPILockFile_" + kPlantedKey);
    ASSERT_TRUE(holder.Held());
    PlantedFile printer(Planted::kRealOfNobody, kPlantedSemaphore);
    PlantedFile model(Planted::kRealOfNobody, kPlantedModelSemaphore);
    ASSERT_TRUE(printer.Made() && model.Made());
    Answers answers;
    ASSERT_TRUE(AnswersOfChild(AskTheCheckers, answers));
    EXPECT_EQ(answers.tryLock, PIOErr::OK);
    EXPECT_TRUE(answers.locked);
    EXPECT_TRUE(answers.inUse);
    EXPECT_TRUE(answers.probeInUse);
    EXPECT_TRUE(answers.modelLocked);
}

// Waits for one byte from a child, with a guard against a hang only.
bool ByteFromChild(int fd, char& byte) {
    struct pollfd ready = {fd, POLLIN, 0};
    // When the child ends without writing, poll still returns 1 for the closed pipe; the read then
    // gives 0 bytes and the result is false.
    return ::poll(&ready, 1, 10000) == 1 && ::read(fd, &byte, 1) == 1;
}

// The management program, in a process of its own, finds the semaphore
// taken while the checker holds it, and a wait of its own ends with the
// checker's post.
TEST_F(PrinterLockCheckerTest, HeldSemaphoreIsSeenByTheManagementProgram) {
    ManagementClaim claim(File::kHeld, 1);
    // On the heap so that reset can end it in the middle of the test, while the child waits.
    auto checker = std::make_unique<PrinterLockChecker>();
    ASSERT_EQ(PrinterLockChecker::Make(kKey, *checker), PIOErr::OK);
    ASSERT_EQ(checker->TryLockResult(), PIOErr::OK);

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child also has a copy of the checker. It leaves through _exit, which runs no
    // destructors, so the semaphore is not posted a second time.
    if (pid == 0) {
        ::close(channel[0]);
        // Without O_CREAT this opens an existing semaphore and never makes one, so the child
        // cannot end up with its own.
        sem_t* semaphore = ::sem_open(("/" + kSemaphore).c_str(), 0);
        if (semaphore == SEM_FAILED) ::_exit(1);
        // Only EAGAIN says that the semaphore is at zero; any other outcome is reported as f.
        const char busy = ::sem_trywait(semaphore) != 0 && errno == EAGAIN ? 'b' : 'f';
        if (::write(channel[1], &busy, 1) != 1) ::_exit(1);
        int rc;
        // A signal can interrupt sem_wait without the semaphore having been taken, so the wait
        // starts again.
        do {
            rc = ::sem_wait(semaphore);
        } while (rc != 0 && errno == EINTR);
        // Posts back what the wait took. The value runs 1, 0 under the checker, 1 after its post,
        // 0 in the child and 1 again, as the last check expects.
        const char woken = rc == 0 && ::sem_post(semaphore) == 0 ? 'w' : 'f';
        ::_exit(::write(channel[1], &woken, 1) == 1 ? 0 : 1);
    }
    ::close(channel[1]);
    char busy = 0, woken = 0;
    EXPECT_TRUE(ByteFromChild(channel[0], busy));
    EXPECT_EQ(busy, 'b') << "the taken semaphore is free for the management program";
    // Comes after the first byte was read, so the child has already looked at the semaphore while
    // it was taken. Whether it is waiting yet does not matter: the post stays until it is.
    checker.reset();
    const bool answered = ByteFromChild(channel[0], woken);
    ::close(channel[0]);
    // Without the post the child would stay in sem_wait, and the waitpid below would never return.
    if (!answered) ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(answered) << "the management program still waits after the post";
    EXPECT_EQ(woken, 'w');
    EXPECT_EQ(claim.SemaphoreValue(), 1);
}

// The management program removes and makes its semaphore again and again
// while another user fills every gap at its name with an empty file. The
// forced update's try-lock, run all along, must never map a file too short
// for a semaphore (SIGBUS): it takes the semaphore or finds none.
class SemaphoreRaceTest : public PrinterLockCheckerTest {};

constexpr std::chrono::seconds kRaceLength{60};
const std::string kRaceKey = "RACESEM01";
// Carries the leading slash that sem_open expects; the file's name below is built without it.
const std::string kRaceSemaphore = "/Global_KelmAPILock_" + kRaceKey;
const std::string kRaceSemaphoreFile = "/dev/shm/sem." + kRaceSemaphore.substr(1);

// Steps run over and over in child processes, each until Stop.
class LoopsInChildren {
public:
    LoopsInChildren() {
        // No byte is ever written to this pipe. Each child polls the read end, and the closing of
        // the last write end is the signal to stop.
        if (::pipe(stop_) != 0) std::abort();
    }
    LoopsInChildren(const LoopsInChildren&) = delete;
    LoopsInChildren& operator=(const LoopsInChildren&) = delete;
    ~LoopsInChildren() {
        Stop();
        ::close(stop_[0]);
    }

    // Runs step in a child that has become nobody when asked.
    void Start(bool asNobody, void (*step)()) {
        const struct passwd* nobody = ::getpwnam("nobody");
        const pid_t pid = nobody == nullptr ? -1 : ::fork();
        // A missing user or a failed fork is kept as -1, which makes Stop answer false later.
        pids_.push_back(pid);
        if (pid != 0) return;
        ::close(stop_[1]);
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        // A child that cannot become nobody must not run its step as root; it exits with 3, and
        // Stop reports it.
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                         ::setresuid(uid, uid, uid) != 0)) {
            ::_exit(3);
        }
        // Polled with no timeout between steps, so the check does not slow the loop down.
        struct pollfd stopped = {stop_[0], POLLIN, 0};
        while (::poll(&stopped, 1, 0) == 0) step();
        ::_exit(0);
    }
    // Ends every loop; true when each was started and ended well.
    bool Stop() {
        if (stop_[1] >= 0) ::close(stop_[1]);
        // Marks the end as closed, so that the call from the destructor after an explicit Stop
        // does not close it again.
        stop_[1] = -1;
        bool well = true;
        for (const pid_t pid : pids_) {
            int status = -1;
            // well stands last so that the wait is done for each child even after one has failed;
            // in front it would cut the rest short.
            well = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0 && well;
        }
        pids_.clear();
        return well;
    }

private:
    int stop_[2];
    std::vector<pid_t> pids_;
};

// Between the unlink and the open the name is free for a moment, and the other loop can fill it. A
// failed open is ignored, since the next round unlinks whatever is there and tries again.
void RemakeTheSemaphore() {
    ::sem_unlink(kRaceSemaphore.c_str());
    sem_t* made = ::sem_open(kRaceSemaphore.c_str(), O_CREAT, 0600, 1);
    if (made != SEM_FAILED) ::sem_close(made);
}

void PlantAnEmptyFile() {
    // O_EXCL makes this succeed only while the name is free; a semaphore that is already there is
    // not touched.
    const int fd = ::open(kRaceSemaphoreFile.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd >= 0) ::close(fd);
}

struct RaceCounts {
    long taken = 0;
    long notOpen = 0;
    long other = 0;
    // Kept for the failure message, as a bare count would not say what went wrong.
    PIOErr lastOther = PIOErr::OK;
};

TEST_F(SemaphoreRaceTest, ForcedUpdatesBesideARemadeSemaphoreAndEmptyFilesNeverCrash) {
    testutil::LockHolder holder(kLockDir + "KelmAPILockFile_" + kRaceKey);
    ASSERT_TRUE(holder.Held());

    LoopsInChildren loops;
    loops.Start(false, RemakeTheSemaphore);
    loops.Start(true, PlantAnEmptyFile);
    // Made after the loops, so that a checker's end is seen at once.
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t checker = ::fork();
    if (checker == 0) {
        ::close(result[0]);
        RaceCounts counts;
        // The steady clock does not jump when the system time is set, so the race keeps its
        // length.
        const auto end = std::chrono::steady_clock::now() + kRaceLength;
        while (std::chrono::steady_clock::now() < end) {
            // A new checker each round: it ends with the round and gives back what it took before
            // the next one tries.
            PrinterLockChecker lock;
            const PIOErr made = PrinterLockChecker::Make(kRaceKey, lock);
            // A failed Make lands in other, and so does Fatal for a semaphore at zero, which is
            // not expected because nothing else here takes it.
            const PIOErr tried = made == PIOErr::OK ? lock.TryLockResult() : made;
            if (tried == PIOErr::OK) {
                ++counts.taken;
            } else if (tried == PIOErr::NotOpen) {
                ++counts.notOpen;
            } else {
                ++counts.other;
                counts.lastOther = tried;
            }
        }
        ::_exit(::write(result[1], &counts, sizeof counts) == sizeof counts ? 0 : 1);
    }
    ::close(result[1]);
    RaceCounts counts;
    // The limit below is 5 * 1000 * 60 = 300000 ms, five times the length of the race.
    struct pollfd ready = {result[0], POLLIN, 0};
    // A hang guard only, well past the race's length.
    const bool answered =
        ::poll(&ready, 1, 5 * 1000 * static_cast<int>(kRaceLength.count())) == 1 &&
        ::read(result[0], &counts, sizeof counts) == sizeof counts;
    ::close(result[0]);
    // The test for a positive pid matters: after a failed fork it is -1, and kill would then
    // signal every process this one may signal.
    if (!answered && checker > 0) ::kill(checker, SIGKILL);
    int status = 0;
    // Has to come before Stop: the checker's child inherited the write end of the stop pipe, and
    // the loops do not see it closed until that child is gone.
    if (checker > 0) ::waitpid(checker, &status, 0);
    EXPECT_TRUE(loops.Stop()) << "a loop beside the checker failed";
    ::sem_unlink(kRaceSemaphore.c_str());

    // The ASSERTs stand after all the cleaning up because each of them returns from the test at
    // once.
    ASSERT_GT(checker, 0);
    ASSERT_FALSE(WIFSIGNALED(status))
        << "the checker was killed by " << ::strsignal(WTERMSIG(status));
    ASSERT_TRUE(answered) << "the checker gave no answer";
    EXPECT_EQ(counts.other, 0) << "last other result " << static_cast<int>(counts.lastOther);
    // Both sides of the race were met.
    EXPECT_GT(counts.taken, 0);
    // A zero here or above would mean that the loops never met the checker, and the run would
    // prove nothing.
    EXPECT_GT(counts.notOpen, 0);
}

}  // namespace
