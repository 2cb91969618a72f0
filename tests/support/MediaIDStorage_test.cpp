#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "support/FileLibraryManager.h"
#include "support/MediaIDStorageReader.h"
#include "support/MediaIDStorageWriter.h"
#include "support/WorkingPath.h"
#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/Scratch.h"
#include "tests/common/SecondName.h"
#include "tests/support/ScratchLog.h"

namespace fs = boost::filesystem;

namespace {

fs::path EntryDir(const std::string& key) {
    return fs::path(GetWorkingLibraryPath()) / "MediaIDManager" / key;
}

fs::path LockDir() { return fs::path(GetWorkingTempPath()) / "MediaIDManager"; }

std::string LockPath(const std::string& key) { return (LockDir() / (key + "_Lock")).string(); }

// What is on disk for one entry: its file names and the data file's bytes.
struct Stored {
    std::vector<std::string> names;
    std::string text;
    bool operator==(const Stored& o) const { return names == o.names && text == o.text; }
};

Stored StoredOf(const std::string& key) {
    Stored stored{testutil::NamesIn(EntryDir(key)), std::string()};
    for (const std::string& name : stored.names) {
        if (fs::path(name).extension() != ".timestamp")
            stored.text = testutil::ReadFile(EntryDir(key) / name);
    }
    return stored;
}

void Store(const std::string& key, const std::string& text) {
    ASSERT_FALSE(FileLibraryManager()
                     .SetFile(MediaIDStorageReader::kCategory, zelko::String(key),
                              std::vector<char>(text.begin(), text.end()), nullptr)
                     .empty());
}

// The data file's name in a stored entry.
std::string StoredDataName(const std::string& key) {
    for (const std::string& name : testutil::NamesIn(EntryDir(key))) {
        if (fs::path(name).extension() != ".timestamp") return name;
    }
    return std::string();
}

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::vector<std::uint32_t> Padded(std::vector<std::uint32_t> ids, std::size_t size) {
    ids.resize(size, 0);
    return ids;
}

class MediaIDStorageTest : public ::testing::Test {
protected:
    // Every test has a printer of its own.
    const std::string key_ =
        std::string("KEY-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    testutil::ScratchLog log_;
};

TEST_F(MediaIDStorageTest, FirstUseCreatesTheLockFileAndFiftyOneZeros) {
    ASSERT_FALSE(fs::exists(LockPath(key_)));
    {
        MediaIDStorageWriter writer(key_, 50);
        EXPECT_FALSE(fs::exists(LockPath(key_))) << "construction touches nothing";
        const std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
        EXPECT_EQ(ids, std::vector<std::uint32_t>(51, 0));
        EXPECT_EQ(testutil::ReadFile(LockPath(key_)), key_);
        EXPECT_TRUE(log_.Has("Init", "Read: " + LockPath(key_))) << log_.Text();
        EXPECT_EQ(log_.MessagesOf("GetFilePath").size(), 1u) << "the missing entry";
        EXPECT_EQ(StoredOf(key_).text, "0" + Repeat(",0", 50));
    }
    const Stored after = StoredOf(key_);
    EXPECT_EQ(after.text, "0" + Repeat(",0", 50));
    EXPECT_TRUE(log_.MessagesOf("Save").empty()) << "nothing changed, nothing written";
    EXPECT_TRUE(fs::exists(LockPath(key_))) << "lock files stay";
}

TEST_F(MediaIDStorageTest, StoredListIsPaddedAndAChangeIsSavedOnDestruction) {
    Store(key_, "5,6,7,");
    const Stored before = StoredOf(key_);
    {
        MediaIDStorageWriter writer(key_, 50);
        std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
        ASSERT_EQ(ids, Padded({5, 6, 7}, 51));
        EXPECT_EQ(StoredOf(key_), before) << "padding is not written";
        ids[0] = 9;
        EXPECT_EQ(StoredOf(key_), before) << "nothing is written before the end";
    }
    const std::string expected = "9,6,7," + Repeat("0,", 48);
    const Stored after = StoredOf(key_);
    EXPECT_EQ(after.text, expected);
    EXPECT_EQ(after.names.size(), 2u);
    EXPECT_NE(after.names, before.names) << "the entry is replaced as a whole";
    EXPECT_TRUE(log_.Has("Save", "Write: " + key_ + " Media: " + expected)) << log_.Text();

    MediaIDStorageReader reader(key_);
    EXPECT_EQ(reader.GetMediaIDs(), Padded({9, 6, 7}, 51));
}

TEST_F(MediaIDStorageTest, LongerListIsCutInMemoryAndOnTheNextWrite) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += std::to_string(i) + ",";
    Store(key_, text);
    {
        MediaIDStorageWriter writer(key_, 50);
        std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
        ASSERT_EQ(ids.size(), 51u);
        EXPECT_EQ(ids[50], 51u);
        EXPECT_EQ(StoredOf(key_).text, text) << "the extra IDs stay until the next write";
        ids[50] = 0;
    }
    std::string expected;
    for (int i = 1; i <= 50; ++i) expected += std::to_string(i) + ",";
    EXPECT_EQ(StoredOf(key_).text, expected + "0,");
}

TEST_F(MediaIDStorageTest, EmptyStoredTextIsPaddedAndNotRewritten) {
    Store(key_, "");
    const Stored before = StoredOf(key_);
    {
        MediaIDStorageReader reader(key_);
        EXPECT_TRUE(reader.Init());
        EXPECT_TRUE(reader.GetMediaIDs().empty());
    }
    {
        MediaIDStorageWriter writer(key_, 10);
        EXPECT_EQ(writer.GetMediaIDs(), std::vector<std::uint32_t>(11, 0));
    }
    EXPECT_EQ(StoredOf(key_), before);
}

TEST_F(MediaIDStorageTest, SecondGetMediaIDsGivesTheListAsLoaded) {
    Store(key_, "1,2,3,");
    MediaIDStorageWriter writer(key_, 2);
    writer.GetMediaIDs()[1] = 20;
    EXPECT_EQ(writer.GetMediaIDs(), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_TRUE(writer.Save());
    EXPECT_TRUE(log_.MessagesOf("Save").empty());
}

TEST_F(MediaIDStorageTest, ReaderLoadsButNeverCreates) {
    MediaIDStorageReader missing(key_);
    EXPECT_FALSE(missing.Init());
    EXPECT_TRUE(missing.GetMediaIDs().empty());
    EXPECT_FALSE(fs::exists(EntryDir(key_)));
    EXPECT_TRUE(fs::exists(LockPath(key_)));
    EXPECT_EQ(log_.MessagesOf("Init").size(), 1u) << "the lock is taken once and kept";

    Store(key_, "1,2");
    MediaIDStorageReader reader(key_);
    EXPECT_EQ(reader.GetMediaIDs(), (std::vector<std::uint32_t>{1, 2}));
}

TEST(MediaIDStorageParseTest, PiecesAreReadAsStoulDoes) {
    const std::pair<const char*, std::vector<std::uint32_t>> cases[] = {
        {"", {}},
        {"12,0,7,", {12, 0, 7}},
        {"12,0,7", {12, 0, 7}},  // the created form: no comma at the end
        {" 7,", {7}},
        {"7a,", {7}},
        {"+3,", {3}},
        {"0012,", {12}},
        {"-1,", {4294967295u}},
        {"4294967296,", {0}},
        {"18446744073709551615,", {4294967295u}},
    };
    for (const auto& [text, ids] : cases) {
        EXPECT_EQ(MediaIDStorageReader::ParseIDs(text), ids) << text;
    }
}

TEST(MediaIDStorageParseTest, PiecesWithoutDigitsOrOutOfRangeThrow) {
    for (const char* text : {"1,,2,", "5,6,7,\n", "abc", " ,", ",", "x1,"}) {
        EXPECT_THROW(MediaIDStorageReader::ParseIDs(text), std::invalid_argument) << text;
    }
    EXPECT_THROW(MediaIDStorageReader::ParseIDs("18446744073709551616,"), std::out_of_range);
}

// A list that does not parse is the store's only copy: keep it and tell the
// caller that the store is not usable.
TEST_F(MediaIDStorageTest, UnparsableStoredListIsKeptAndNotUsable) {
    const char* texts[] = {"1,,2,", "5,6,7,\n", "abc", "18446744073709551616,"};
    int n = 0;
    for (const char* text : texts) {
        const std::string key = key_ + std::to_string(n++);
        SCOPED_TRACE(text);
        Store(key, text);
        const Stored before = StoredOf(key);
        {
            MediaIDStorageWriter writer(key, 50);
            std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
            EXPECT_TRUE(ids.empty());
            EXPECT_FALSE(writer.Init());
            EXPECT_TRUE(writer.GetMediaIDs().empty());
            ids.push_back(1);  // a careless caller
            EXPECT_FALSE(writer.Save());
            EXPECT_EQ(StoredOf(key), before);
        }
        EXPECT_EQ(StoredOf(key), before);

        MediaIDStorageReader reader(key);
        EXPECT_FALSE(reader.Init());
        EXPECT_TRUE(reader.GetMediaIDs().empty());
    }
    EXPECT_TRUE(log_.MessagesOf("Save").empty()) << log_.Text();
    for (int i = 0; i < n; ++i) {
        const std::string key = key_ + std::to_string(i);
        EXPECT_TRUE(log_.Has("Init", "Error media IDs: " + key + " stoul; stored list kept"))
            << log_.Text();
    }
}

long PeakResidentKiB() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The entry directory is writable by every user: a sparse file of 2 GiB
// put there costs its maker nothing, and must cost the store no read of it.
// It is a list the store cannot use, kept as it is.
TEST_F(MediaIDStorageTest, AHugeDataFileIsNotReadAndIsKept) {
    Store(key_, "1,2,3,");
    const fs::path data = EntryDir(key_) / StoredDataName(key_);
    constexpr off_t kHuge = off_t{2} << 30;
    ASSERT_EQ(::truncate(data.c_str(), kHuge), 0);
    const std::vector<std::string> names = testutil::NamesIn(EntryDir(key_));
    const long peakBefore = PeakResidentKiB();
    {
        MediaIDStorageWriter writer(key_, 50);
        std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
        EXPECT_TRUE(ids.empty());
        ids.push_back(1);  // a careless caller
        EXPECT_FALSE(writer.Save());
    }
    // A guard against reading the file, not a measure: the whole file would
    // be 2 GiB more.
    EXPECT_LT(PeakResidentKiB() - peakBefore, 256 * 1024);
    EXPECT_TRUE(log_.Has("Init", "Error media IDs: " + key_ + " file of " +
                                     std::to_string(kHuge) +
                                     " bytes is larger than 65536; stored list kept"))
        << log_.Text();
    EXPECT_EQ(testutil::NamesIn(EntryDir(key_)), names);
    EXPECT_EQ(fs::file_size(data), static_cast<std::uintmax_t>(kHuge));
    // A list of the largest size still loads.
    const std::string largest = Repeat("4294967295,", 65536 / 11) + "7";
    Store(key_, largest);
    MediaIDStorageWriter writer(key_, 50);
    EXPECT_EQ(writer.GetMediaIDs().size(), 51u);
}

// Bytes this thread has read so far, through read(2) and its kin.
std::uint64_t BytesReadByThisThread() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// Pages mapped with alternating rights, each a line of /proc/self/maps:
// a file whose size reads as 0 however much it holds.
class ManyMappings {
public:
    explicit ManyMappings(std::size_t pages)
        : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))), size_(pages * page_) {
        base_ = static_cast<char*>(
            ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        if (base_ == MAP_FAILED) std::abort();
        for (std::size_t i = 0; i < pages; i += 2) ::mprotect(base_ + i * page_, page_, PROT_NONE);
    }
    ~ManyMappings() { ::munmap(base_, size_); }
    ManyMappings(const ManyMappings&) = delete;
    ManyMappings& operator=(const ManyMappings&) = delete;

private:
    std::size_t page_;
    std::size_t size_;
    char* base_ = nullptr;
};

// The size check before the read sees what the file is at the open; what
// it yields when read (another user can grow it in between, or it is one
// whose size reads as 0) must stop at the limit as well.
TEST_F(MediaIDStorageTest, ADataFileLargerThanItsSizeIsReadNoFurtherThanTheLimit) {
    constexpr std::uint64_t kLimit = 65536;
    constexpr std::uint64_t kBound = 4 * kLimit;
    Store(key_, "1,2,3,");
    const Stored before = StoredOf(key_);
    const fs::path data = EntryDir(key_) / StoredDataName(key_);
    const ManyMappings mappings(24000);
    ASSERT_GT(testutil::ReadFile("/proc/self/maps").size(), 2 * kBound);

    int error = 0;
    std::size_t loaded = 0;
    std::uint64_t bytesRead = 0;
    std::thread([&] {
        // A mount namespace of this thread alone: nobody else sees the
        // bind, and it goes with the thread.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("/proc/self/maps", data.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            error = errno;
            return;
        }
        const std::uint64_t start = BytesReadByThisThread();
        {
            MediaIDStorageWriter writer(key_, 50);
            std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
            loaded = ids.size();
            if (ids.size() == 51) ids[0] = 9;  // as the sequences change a usable list
        }
        bytesRead = BytesReadByThisThread() - start;
    }).join();
    if (error != 0) GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(error);

    EXPECT_EQ(loaded, 0u) << "a list the store cannot use";
    EXPECT_LE(bytesRead, kBound);
    EXPECT_TRUE(log_.MessagesOf("Save").empty()) << log_.Text();
    EXPECT_EQ(StoredOf(key_), before) << "the stored list is kept";
    MediaIDStorageReader reader(key_);
    EXPECT_EQ(reader.GetMediaIDs(), (std::vector<std::uint32_t>{1, 2, 3}));

    const std::string head = "Error media IDs: " + key_ + " file of ";
    const std::string tail =
        " bytes is larger than " + std::to_string(kLimit) + "; stored list kept";
    std::vector<std::string> refusals;
    for (const std::string& message : log_.MessagesOf("Init")) {
        if (message.compare(0, head.size(), head) == 0 &&
            message.size() > head.size() + tail.size() &&
            message.compare(message.size() - tail.size(), tail.size(), tail) == 0) {
            refusals.push_back(
                message.substr(head.size(), message.size() - head.size() - tail.size()));
        }
    }
    ASSERT_EQ(refusals.size(), 1u) << log_.Text();
    const std::uint64_t counted = std::stoull(refusals[0]);
    EXPECT_GT(counted, kLimit);
    EXPECT_LE(counted, kBound) << "the bytes read before the refusal";
}

TEST_F(MediaIDStorageTest, UnsafeKeysAreRefusedWithoutTouchingTheDisk) {
    const std::wstring keys[] = {
        L"a/b",
        L"../escape",
        L".",
        L"..",
        L"a\\b",
        std::wstring(L"a\0b", 3),
        std::wstring(129, L'k'),
        L"",
    };
    // Make sure both directories exist, so a listing shows what appears.
    { MediaIDStorageWriter(zelko::String(key_), 1).GetMediaIDs(); }
    const std::vector<std::string> locksBefore = testutil::NamesIn(LockDir());
    const std::vector<std::string> libraryBefore = testutil::NamesIn(EntryDir(key_).parent_path());
    const std::vector<std::string> tempBefore = testutil::NamesIn(GetWorkingTempPath());
    const std::vector<std::string> rootBefore = testutil::NamesIn(GetWorkingLibraryPath());

    for (const std::wstring& key : keys) {
        SCOPED_TRACE(Narrow(key, "?"));
        {
            MediaIDStorageWriter writer(zelko::String(key), 50);
            std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
            EXPECT_TRUE(ids.empty());
            ids.push_back(3);
            EXPECT_FALSE(writer.Save());
        }
        MediaIDStorageReader reader{zelko::String(key)};
        EXPECT_FALSE(reader.Init());
    }
    EXPECT_EQ(testutil::NamesIn(LockDir()), locksBefore);
    EXPECT_EQ(testutil::NamesIn(EntryDir(key_).parent_path()), libraryBefore);
    EXPECT_EQ(testutil::NamesIn(GetWorkingTempPath()), tempBefore);
    EXPECT_EQ(testutil::NamesIn(GetWorkingLibraryPath()), rootBefore);
    EXPECT_TRUE(log_.Has("Init", "refused printer key: a/b")) << log_.Text();
    EXPECT_TRUE(log_.Has("Init", "refused printer key: ..")) << log_.Text();
    EXPECT_TRUE(log_.MessagesOf("Save").empty());
}

// Whatever stands at the lock file's name but a regular file is the lock
// failure: logged with the lock path and the system's message alone, the
// list not usable, nothing stored, nothing waited for.
// temp/MediaIDManager is writable by every user, who can put a link to
// another directory in its place: the store then fails as for a lock it
// cannot have, and makes, opens and locks nothing in the link's target.
TEST_F(MediaIDStorageTest, ALinkInPlaceOfTheLockDirectoryIsALockFailure) {
    LockDir();  // made once per process by the first store
    { MediaIDStorageWriter(key_ + "-first", 50).GetMediaIDs(); }
    const std::string victim = testutil::MakeScratchDirectory("verrin-victim-locks");
    fs::permissions(victim, fs::owner_all);
    { std::ofstream(victim + "/" + key_ + "_Lock") << "another user's lock"; }
    fs::permissions(victim + "/" + key_ + "_Lock", fs::owner_read | fs::owner_write);
    const auto before = testutil::TreeOf(victim);
    const fs::path aside = LockDir().string() + "-aside";
    fs::rename(LockDir(), aside);
    fs::create_directory_symlink(victim, LockDir());

    {
        MediaIDStorageWriter writer(key_, 50);
        EXPECT_TRUE(writer.GetMediaIDs().empty());
    }
    EXPECT_TRUE(log_.Has("Init", "Error file: " + LockPath(key_) + " " +
                                     std::strerror(ELOOP)) ||
                log_.Has("Init", "Error file: " + LockPath(key_) + " " + std::strerror(ENOTDIR)))
        << log_.Text();
    EXPECT_EQ(testutil::TreeOf(victim), before);
    EXPECT_FALSE(fs::exists(EntryDir(key_)));

    fs::remove(LockDir());
    fs::rename(aside, LockDir());
    fs::remove_all(victim);
    // With the directory back the store works again.
    MediaIDStorageWriter writer(key_, 50);
    EXPECT_EQ(writer.GetMediaIDs().size(), 51u);
}

TEST_F(MediaIDStorageTest, LockFileThatIsNoRegularFileIsALockFailure) {
    const fs::path scratch = testutil::MakeScratchDirectory("verrin-media");
    const fs::path target = scratch / "target";
    { std::ofstream(target.string()) << "keep"; }
    const struct {
        std::string key;
        std::function<void(const fs::path&)> plant;
        std::string message;
    } cases[] = {
        {key_ + "-to-file", [&](const fs::path& at) { fs::create_symlink(target, at); },
         "Too many levels of symbolic links"},
        {key_ + "-dangling", [&](const fs::path& at) { fs::create_symlink(scratch / "missing", at); },
         "Too many levels of symbolic links"},
        {key_ + "-fifo", [](const fs::path& at) { testutil::PlantFifo(at); }, "Invalid argument"},
    };
    { MediaIDStorageWriter(zelko::String(key_), 1).GetMediaIDs(); }  // makes the lock directory
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const fs::path lock = LockPath(c.key);
        c.plant(lock);
        EXPECT_TRUE(testutil::EndsWithoutWaitingOn(lock, [&] {
            MediaIDStorageWriter writer(zelko::String(c.key), 50);
            EXPECT_TRUE(writer.GetMediaIDs().empty());
        }));
        EXPECT_FALSE(fs::exists(EntryDir(c.key)));
        EXPECT_TRUE(log_.Has("Init", "Error file: " + lock.string() + " " + c.message))
            << log_.Text();
    }
    EXPECT_EQ(testutil::ReadFile(target), "keep");
    EXPECT_FALSE(fs::exists(scratch / "missing"));
    EXPECT_TRUE(testutil::IsFifo(LockPath(key_ + "-fifo")));
    fs::remove_all(scratch);
}

constexpr unsigned kChildLimitSeconds = 60;

// A second process that holds a printer's lock: fcntl locks never conflict
// inside one process.
class LockHolder {
public:
    // The child locks lockPath and holds it until Release (or the end of
    // this object).
    explicit LockHolder(const std::string& lockPath) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::alarm(kChildLimitSeconds);  // never outlives a broken test
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(lockPath.c_str(), O_RDWR);
            struct flock request {};
            request.l_type = F_WRLCK;
            request.l_whence = SEEK_SET;
            const bool had = fd >= 0 && ::fcntl(fd, F_SETLK, &request) == 0;
            const char answer = had ? 'L' : 'F';
            (void)!::write(ready[1], &answer, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char answer = 0;
        locked_ = ::read(ready[0], &answer, 1) == 1 && answer == 'L';
        ::close(ready[0]);
    }
    ~LockHolder() { Release(); }
    bool Locked() const { return locked_; }
    void Release() {
        if (pid_ <= 0) return;
        ::close(releaseFd_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool locked_ = false;
};

class MediaIDStorageConcurrencyTest : public MediaIDStorageTest {};

TEST_F(MediaIDStorageConcurrencyTest, LockHeldElsewhereGivesUpAfterTheLimit) {
    Store(key_, "1,2,3,");
    { MediaIDStorageWriter(zelko::String(key_), 50).GetMediaIDs(); }  // makes the lock file
    const Stored before = StoredOf(key_);

    LockHolder holder(LockPath(key_));
    ASSERT_TRUE(holder.Locked());
    const auto start = std::chrono::steady_clock::now();
    {
        MediaIDStorageWriter writer(key_, 50);
        std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(ids.empty());
        EXPECT_GE(waited.count(), 3.9) << "the limit is 4 to 5 seconds";
        EXPECT_LT(waited.count(), 60.0) << "it gives up";
        EXPECT_TRUE(log_.Has("Init", "Error file lock: " + LockPath(key_))) << log_.Text();
    }
    EXPECT_EQ(StoredOf(key_), before) << "nothing written at destruction";
    EXPECT_TRUE(log_.MessagesOf("Save").empty());

    holder.Release();
    MediaIDStorageReader reader(key_);
    EXPECT_EQ(reader.GetMediaIDs(), (std::vector<std::uint32_t>{1, 2, 3})) << "usable again";
}

// The writer saves before it lets the lock go, so the next process to get
// the lock reads the new list.
TEST_F(MediaIDStorageConcurrencyTest, AnotherProcessWaitsAndSeesTheSavedList) {
    Store(key_, "1,2,3,");
    { MediaIDStorageWriter(zelko::String(key_), 2).GetMediaIDs(); }  // makes the lock file
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(kChildLimitSeconds);
        ::close(ready[0]);
        int status = 1;
        {
            MediaIDStorageWriter writer(key_, 2);
            std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
            const char answer = ids.size() == 3 ? 'L' : 'F';
            (void)!::write(ready[1], &answer, 1);
            if (ids.size() == 3) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                ids[0] = 42;
                status = 0;
            }
        }
        ::_exit(status);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'L');
    {
        MediaIDStorageWriter writer(key_, 2);
        EXPECT_EQ(writer.GetMediaIDs(), (std::vector<std::uint32_t>{42, 2, 3}));
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(log_.Has("Save", "Write: " + key_ + " Media: 42,2,3,")) << log_.Text();
}

TEST_F(MediaIDStorageConcurrencyTest, ThreadsWithPrintersOfTheirOwnKeepTheirLists) {
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (std::uint32_t round = 1; round <= 3; ++round) {
                MediaIDStorageWriter writer(key_ + "-" + std::to_string(t), 10);
                std::vector<std::uint32_t>& ids = writer.GetMediaIDs();
                if (ids.size() == 11) ids[t] = round;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        MediaIDStorageReader reader(key_ + "-" + std::to_string(t));
        std::vector<std::uint32_t> expected(11, 0);
        expected[t] = 3;
        EXPECT_EQ(reader.GetMediaIDs(), expected) << t;
    }
}

// temp/MediaIDManager is writable by every user, who can give another's file
// (or, the lock files being writable by all, another printer's lock file)
// the lock file's name: that is the lock's failure, as for a link there,
// the file stays as it was, and with the name gone the store works again.
TEST_F(MediaIDStorageTest, ALockFileWithASecondNameIsALockFailure) {
    // The first store makes the lock directory.
    { MediaIDStorageWriter(zelko::String(key_ + "-first"), 1).GetMediaIDs(); }
    const testutil::SecondNamedFile other;
    other.LinkAt(LockPath(key_));
    {
        MediaIDStorageWriter writer(zelko::String(key_), 50);
        EXPECT_TRUE(writer.GetMediaIDs().empty());
    }
    EXPECT_TRUE(log_.Has("Init", "Error file: " + LockPath(key_) + " " + std::strerror(EMLINK)))
        << log_.Text();
    EXPECT_FALSE(fs::exists(EntryDir(key_)));
    EXPECT_EQ(other.State(), other.Initial());

    fs::remove(LockPath(key_));
    MediaIDStorageWriter writer(zelko::String(key_), 50);
    EXPECT_EQ(writer.GetMediaIDs().size(), 51u);
}

// The lock ends when the process closes any descriptor of the lock file: a
// second name of a held lock file, met at another printer's lock name, is
// refused without being opened, and the lock stays held.
TEST_F(MediaIDStorageConcurrencyTest, ASecondNameOfAHeldLockFileLeavesTheLockHeld) {
    MediaIDStorageWriter holder(zelko::String(key_), 50);
    ASSERT_EQ(holder.GetMediaIDs().size(), 51u);
    const std::string other = key_ + "-other";
    fs::create_hard_link(LockPath(key_), LockPath(other));
    {
        MediaIDStorageWriter writer(zelko::String(other), 50);
        EXPECT_TRUE(writer.GetMediaIDs().empty());
    }
    EXPECT_TRUE(log_.Has("Init", "Error file: " + LockPath(other) + " " + std::strerror(EMLINK)))
        << log_.Text();
    const LockHolder elsewhere(LockPath(key_));
    EXPECT_FALSE(elsewhere.Locked()) << "the lock was let go";
}

}  // namespace
