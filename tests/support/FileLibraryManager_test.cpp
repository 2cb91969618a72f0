#include "support/FileLibraryManager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/filesystem.hpp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/DateTime.h"
#include "support/ScopedFinally.h"
#include "support/WorkingPath.h"
#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/NestedDirectories.h"
#include "tests/common/PrivateMount.h"
#include "tests/common/Scratch.h"
#include "tests/common/SecondName.h"
#include "tests/common/SyscallTrace.h"
#include "tests/support/ScratchLog.h"

namespace fs = boost::filesystem;

namespace {

const std::regex kUniqueName("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}");
const std::regex kNowStamp("[0-9]{14}\\.timestamp");

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<char> Chars(const std::string& text) {
    return std::vector<char>(text.begin(), text.end());
}

// The one entry of dir that is not a timestamp file.
std::string DataName(const fs::path& dir) {
    for (const std::string& name : testutil::NamesIn(dir)) {
        if (fs::path(name).extension() != ".timestamp") return name;
    }
    return std::string();
}

std::string TimestampName(const fs::path& dir) {
    for (const std::string& name : testutil::NamesIn(dir)) {
        if (fs::path(name).extension() == ".timestamp") return name;
    }
    return std::string();
}

// The names of `after` that `before` does not hold (both sorted).
std::vector<std::string> Added(const std::vector<std::string>& before,
                               const std::vector<std::string>& after) {
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    return added;
}

unsigned Mode(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

class FileLibraryTest : public ::testing::Test {
protected:
    FileLibraryTest()
        : category_(::testing::UnitTest::GetInstance()->current_test_info()->name()),
          scratch_(testutil::MakeScratchDirectory("verrin-files")) {}
    ~FileLibraryTest() override { fs::remove_all(scratch_); }

    fs::path Entry(const char* name) const {
        return fs::path(GetWorkingLibraryPath()) / category_.ToPathString() / name;
    }
    static std::vector<std::string> TempNames() { return testutil::NamesIn(GetWorkingTempPath()); }

    // An entry holding the file `dataName` with `content` and timestamp `stamp`.
    fs::path StoreFile(const char* name, const std::string& dataName, const std::string& content,
                       const zelko::String* stamp) {
        const fs::path source = scratch_ / dataName;
        Write(source, content);
        return library_.SetFile(category_, name, source, false, stamp, false);
    }

    // A file ("secret", 0600) and a directory (0700) of the caller's that a
    // link as the source leads to: no store may widen or change them.
    struct LinkTargets {
        fs::path file;
        fs::path dir;
    };
    LinkTargets MakeLinkTargets() const {
        const LinkTargets targets{scratch_ / "target.bin", scratch_ / "targetDir"};
        Write(targets.file, "secret");
        fs::permissions(targets.file, fs::owner_read | fs::owner_write);
        fs::create_directory(targets.dir);
        fs::permissions(targets.dir, fs::owner_all);
        return targets;
    }

    // A directory only its owner (root) may write, where a caller keeps its
    // sources.
    fs::path MakePrivateDirectory() const {
        const fs::path dir = scratch_ / "private";
        fs::create_directory(dir);
        fs::permissions(dir, fs::owner_all);
        return dir;
    }

    // A source to store: a directory holding "a.txt" (and `extra`, when
    // given), or a file holding "new".
    static void MakeSource(const fs::path& source, bool directory, const char* extra = nullptr) {
        if (!directory) return Write(source, "new");
        fs::create_directory(source);
        Write(source / "a.txt", "a");
        if (extra != nullptr) Write(source / extra, fs::path(extra).stem().string());
    }

    testutil::ScratchLog log_;
    FileLibraryManager library_;
    const zelko::String category_;
    const fs::path scratch_;
};

TEST_F(FileLibraryTest, StoredBytesReplaceTheWholeEntryUnderAFreshRandomName) {
    const std::vector<std::string> tempBefore = TempNames();
    const std::string before = DateTime::Now().ToCompactString();
    const fs::path dir = library_.SetFile(category_, "entry", Chars("first"), nullptr);
    const std::string after = DateTime::Now().ToCompactString();

    ASSERT_EQ(dir, Entry("entry"));
    ASSERT_EQ(testutil::NamesIn(dir).size(), 2u);
    const std::string firstData = DataName(dir);
    EXPECT_TRUE(std::regex_match(firstData, kUniqueName)) << firstData;
    EXPECT_EQ(testutil::ReadFile(dir / firstData), "first");
    const std::string stamp = TimestampName(dir);
    ASSERT_TRUE(std::regex_match(stamp, kNowStamp)) << stamp;
    const std::string digits = fs::path(stamp).stem().string();
    EXPECT_EQ(testutil::ReadFile(dir / stamp), digits);
    EXPECT_LE(before, digits);
    EXPECT_LE(digits, after);
    EXPECT_EQ(Mode(dir) & 0777, 0777u);
    EXPECT_EQ(Mode(dir / firstData) & 0777, 0777u);
    EXPECT_EQ(Mode(dir / stamp) & 0666, 0666u);

    Write(dir / "stray.txt", "left by hand");
    ASSERT_EQ(library_.SetFile(category_, "entry", Chars("first"), nullptr), dir);
    ASSERT_EQ(testutil::NamesIn(dir).size(), 2u) << "the old directory goes as a whole";
    EXPECT_FALSE(fs::exists(dir / "stray.txt"));
    const std::string secondData = DataName(dir);
    EXPECT_NE(secondData, firstData);
    EXPECT_TRUE(std::regex_match(secondData, kUniqueName)) << secondData;
    EXPECT_EQ(testutil::ReadFile(dir / secondData), "first");
    EXPECT_EQ(TempNames(), tempBefore) << "no temporary file or backup stays behind";
}

TEST_F(FileLibraryTest, CallerTimestampsArePaddedAndComparedByteWise) {
    struct Case {
        const wchar_t* stored;
        const wchar_t* offered;
        bool force;
        bool replaced;
        const char* stampAfter;
    };
    const Case cases[] = {
        {L"20240101000000", L"2024", false, false, "20240101000000.timestamp"},
        {L"20240101000000", L"2024", true, true, "20240000000000.timestamp"},
        {L"20240101000000", L"20231231235959", false, false, "20240101000000.timestamp"},
        {L"20240101000000", L"20240101000000", false, true, "20240101000000.timestamp"},
        {L"20240101000000", L"20250101", false, true, "20250101000000.timestamp"},
        {L"20240101000000", L"202401010000001", false, true, "202401010000001.timestamp"},
        {L"2024", L"20240000000000", false, true, "20240000000000.timestamp"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "entry" + std::to_string(n++);
        const zelko::String stored(c.stored);
        const fs::path dir = StoreFile(name.c_str(), "old.bin", "old", &stored);
        ASSERT_FALSE(dir.empty());

        const fs::path source = scratch_ / "new.bin";
        Write(source, "new");
        const zelko::String offered(c.offered);
        const fs::path result =
            library_.SetFile(category_, zelko::String(name), source, false, &offered, c.force);

        SCOPED_TRACE(name);
        EXPECT_EQ(result.empty(), !c.replaced);
        EXPECT_EQ(DataName(dir), c.replaced ? "new.bin" : "old.bin");
        EXPECT_EQ(fs::exists(source), !c.replaced) << "a refused source stays where it was";
        EXPECT_EQ(TimestampName(dir), c.stampAfter);
        EXPECT_EQ(testutil::ReadFile(dir / c.stampAfter), fs::path(c.stampAfter).stem().string());
        EXPECT_EQ(testutil::NamesIn(dir).size(), 2u);
    }
    EXPECT_TRUE(log_.Lines().empty()) << log_.Text();
}

TEST_F(FileLibraryTest, CanReplaceComparesWithTheFirstTimestampFile) {
    const fs::path dir = scratch_ / "entry";
    fs::create_directories(dir / "9999.timestamp");  // a directory: not a timestamp file
    EXPECT_TRUE(library_.CanReplace(dir, nullptr));
    const zelko::String anything(L"1");
    EXPECT_TRUE(library_.CanReplace(dir, &anything)) << "no timestamp file yet";

    Write(dir / "20240101000000.timestamp", "20240101000000");
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"2024", false}, {L"20240101", true},         {L"20240100235959", false}, {L"3", true},
        {L"1", false},    {L"2024010100000000", true}, {L"99999999999999", true},
    };
    for (const auto& [offered, expected] : cases) {
        const zelko::String stamp(offered);
        EXPECT_EQ(library_.CanReplace(dir, &stamp), expected) << stamp;
    }
    EXPECT_TRUE(library_.CanReplace(dir, nullptr));
}

TEST_F(FileLibraryTest, NullTimestampNamesTheFileByTheLocalTimeNow) {
    const fs::path dir = scratch_ / "entry";
    fs::create_directories(dir);
    Write(dir / "99999999999999.timestamp", "99999999999999");
    ASSERT_TRUE(library_.CanReplace(dir, nullptr));

    const std::string before = DateTime::Now().ToCompactString();
    library_.WriteTimestamp(dir, nullptr);
    const std::string after = DateTime::Now().ToCompactString();
    ASSERT_EQ(testutil::NamesIn(dir).size(), 1u) << "the old timestamp file is replaced";
    const std::string stamp = TimestampName(dir);
    ASSERT_TRUE(std::regex_match(stamp, kNowStamp)) << stamp;
    const std::string digits = fs::path(stamp).stem().string();
    EXPECT_LE(before, digits);
    EXPECT_LE(digits, after);
    EXPECT_EQ(testutil::ReadFile(dir / stamp), digits) << "no line end";
}

TEST_F(FileLibraryTest, GetFilePathPicksByExtension) {
    const fs::path dir = scratch_ / "entry";
    fs::create_directories(dir / "sub.xml");
    Write(dir / "data.bin", "d");
    Write(dir / "20240101000000.timestamp", "20240101000000");

    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"", "data.bin"},     {L".timestamp", "20240101000000.timestamp"},
        {L".xml", "sub.xml"},  // any kind of entry
        {L".bin", "data.bin"}, {L".json", ""},
        {L".BIN", ""},
    };
    for (const auto& [extension, expected] : cases) {
        const fs::path found = library_.GetFilePath(dir, zelko::String(extension));
        EXPECT_EQ(found.filename().string(), expected) << zelko::String(extension);
        if (*expected != '\0') {
            EXPECT_EQ(found.parent_path(), dir);
        }
    }

    fs::remove(dir / "data.bin");
    EXPECT_TRUE(library_.GetFilePath(dir, zelko::String()).empty())
        << "neither the timestamp file nor a directory is a data file";
    EXPECT_TRUE(library_.GetFilePath(fs::path(), zelko::String()).empty());
    EXPECT_TRUE(log_.Lines().empty()) << log_.Text();
}

TEST_F(FileLibraryTest, MissingEntryIsLoggedAndGetFileFails) {
    const fs::path missing = Entry("never");
    EXPECT_TRUE(library_.GetFilePath(missing, zelko::String()).empty());
    const std::string expected =
        "error: 2, No such file or directory file: \"" + missing.string() + "\"";
    EXPECT_TRUE(log_.Has("GetFilePath", expected)) << log_.Text();

    std::string content = "untouched";
    zelko::String fileName(L"untouched");
    EXPECT_FALSE(library_.GetFile(category_, "never", zelko::String(), content, &fileName));
    EXPECT_EQ(content, "untouched");
    EXPECT_EQ(fileName, zelko::String(L"untouched"));
    EXPECT_EQ(log_.MessagesOf("GetFilePath").size(), 2u);
    fs::path file;
    EXPECT_FALSE(library_.GetFilePath(category_, "never", zelko::String(), file));
    EXPECT_TRUE(file.empty());
}

TEST_F(FileLibraryTest, GetFileReadsTheBytesAsStored) {
    const std::string bytes("a\r\nb\0c\n", 7);
    const fs::path dir = library_.SetFile(category_, "entry", Chars(bytes), nullptr);
    ASSERT_FALSE(dir.empty());
    std::string content;
    zelko::String fileName;
    ASSERT_TRUE(library_.GetFile(category_, "entry", zelko::String(), content, &fileName));
    EXPECT_EQ(content, bytes);
    EXPECT_EQ(fileName, zelko::String(DataName(dir)));
}

TEST_F(FileLibraryTest, OpenFileModeFollowsTheTextExtensions) {
    const std::pair<const char*, bool> cases[] = {
        {"a.json", true}, {"a.xml", true},       {"a.cpb", true},   {"a.txt", true},
        {"a.ini", true},  {"a.plist", true},     {"a.JSON", false}, {"a.bin", false},
        {"noext", false}, {"a.json.bak", false},
    };
    for (const auto& [name, text] : cases) {
        Write(scratch_ / name, "x\r\ny");
        std::uintmax_t size = 0;
        zelko::InputFileStream in = library_.OpenFile(scratch_ / name, &size);
        ASSERT_TRUE(in.is_open()) << name;
        EXPECT_TRUE(in.good()) << name;
        EXPECT_EQ((in.mode() & std::ios::binary) == 0, text) << name;
        EXPECT_EQ(size, 4u) << name;
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), "x\r\ny") << name;
    }
}

TEST_F(FileLibraryTest, OpenFileOpensNoDirectoryMissingFileOrLink) {
    fs::create_directories(scratch_ / "dir.json");
    Write(scratch_ / "target.json", "secret");
    fs::create_symlink(scratch_ / "target.json", scratch_ / "link.json");

    for (const char* name : {"dir.json", "missing.json"}) {
        std::uintmax_t size = 12345;
        zelko::InputFileStream in = library_.OpenFile(scratch_ / name, &size);
        EXPECT_FALSE(in.is_open()) << name;
        EXPECT_TRUE(in.good()) << name;
        EXPECT_EQ(size, 12345u) << name;
    }
    zelko::InputFileStream linked = library_.OpenFile(scratch_ / "link.json", nullptr);
    EXPECT_FALSE(linked.is_open()) << "a link in the library is never followed";
    EXPECT_TRUE(linked.fail());
    std::string content = "kept";
    EXPECT_FALSE(std::getline(linked, content));
    EXPECT_EQ(content, "kept");
    EXPECT_TRUE(log_.Lines().empty()) << log_.Text();
}

TEST_F(FileLibraryTest, OpenFileFormsFindTheEntrysFiles) {
    const fs::path dir = StoreFile("entry", "data.json", "{}", nullptr);
    ASSERT_FALSE(dir.empty());
    std::uintmax_t size = 0;
    zelko::String fileName;

    zelko::InputFileStream byName = library_.OpenFile(category_, "entry", "data.json", &size);
    EXPECT_TRUE(byName.is_open());
    EXPECT_EQ(size, 2u);

    zelko::InputFileStream byExtension =
        library_.OpenFile(category_, "entry", zelko::String(L".json"), &size, &fileName);
    EXPECT_TRUE(byExtension.is_open());
    EXPECT_EQ(fileName, zelko::String(L"data.json"));

    zelko::InputFileStream byDirText =
        library_.OpenFile(zelko::String(dir.string()), zelko::String(), nullptr, &fileName);
    EXPECT_TRUE(byDirText.is_open());
    EXPECT_EQ(byDirText.mode() & std::ios::binary, 0) << "a .json file opens in text mode";

    zelko::InputFileStream none = library_.OpenFile(dir, zelko::String(L".ini"), &size, &fileName);
    EXPECT_FALSE(none.is_open());
    EXPECT_EQ(fileName, zelko::String(L"data.json")) << "untouched when nothing is found";
}

TEST_F(FileLibraryTest, RenameFileOfASourceInsideDestOnlyRewritesTheTimestamp) {
    const zelko::String stored(L"20240101000000");
    const fs::path dir = StoreFile("entry", "data.bin", "payload", &stored);
    ASSERT_FALSE(dir.empty());

    const zelko::String newer(L"20250101000000");
    EXPECT_EQ(library_.RenameFile(dir, dir / "data.bin", &newer, false), dir);
    EXPECT_EQ(testutil::NamesIn(dir),
              (std::vector<std::string>{"20250101000000.timestamp", "data.bin"}));
    EXPECT_EQ(testutil::ReadFile(dir / "data.bin"), "payload");
}

// The entry directory is writable by every user: a FIFO planted at the
// name of the timestamp file about to be written must not stall the write.
// Of the two timestamp files the listing shows, the first is the old one
// removed; which one that is depends on the file system, so several entries
// are tried, and in about half of them the open meets the FIFO.
TEST_F(FileLibraryTest, AFifoAtTheNewTimestampsNameIsNeverWaitedOn) {
    for (int i = 0; i < 8; ++i) {
        const std::string name = "fifo-entry-" + std::to_string(i);
        const zelko::String stored(L"20240101000000");
        const fs::path dir = StoreFile(name.c_str(), "data.bin", "payload", &stored);
        ASSERT_FALSE(dir.empty());
        const std::string stamp = "2025010100000" + std::to_string(i);
        const fs::path fifo = dir / (stamp + ".timestamp");
        testutil::PlantFifo(fifo);
        const zelko::String newer(stamp);
        EXPECT_TRUE(testutil::EndsWithoutWaitingOn(fifo, [&] {
            library_.RenameFile(dir, dir / "data.bin", &newer, false);
        })) << name;
        EXPECT_EQ(testutil::ReadFile(dir / "data.bin"), "payload");
    }
}

TEST_F(FileLibraryTest, RenameFileMakesASourceDirectoryTheEntry) {
    const fs::path dir = StoreFile("entry", "old.bin", "old", nullptr);
    ASSERT_FALSE(dir.empty());
    const std::vector<std::string> tempBefore = TempNames();

    const fs::path source = scratch_ / "incoming";
    fs::create_directories(source / "nested");
    Write(source / "a.txt", "a");
    Write(source / "19990101000000.timestamp", "19990101000000");
    const zelko::String stamp(L"2999");  // later than the stored entry's "now"
    EXPECT_EQ(library_.RenameFile(dir, source, &stamp, false), dir);

    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(testutil::NamesIn(dir),
              (std::vector<std::string>{"29990000000000.timestamp", "a.txt", "nested"}));
    EXPECT_EQ(Mode(dir) & 0777, 0777u);
    EXPECT_EQ(TempNames(), tempBefore);
}

TEST_F(FileLibraryTest, RenameFilePutsTheOldEntryBackForASourceOfAnotherKind) {
    const fs::path dir = StoreFile("entry", "old.bin", "old", nullptr);
    ASSERT_FALSE(dir.empty());
    const std::vector<std::string> entryBefore = testutil::NamesIn(dir);
    const std::vector<std::string> tempBefore = TempNames();

    const fs::path fifo = scratch_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(library_.RenameFile(dir, fifo, nullptr, false).empty());

    EXPECT_EQ(testutil::NamesIn(dir), entryBefore);
    EXPECT_EQ(testutil::ReadFile(dir / "old.bin"), "old");
    EXPECT_EQ(TempNames(), tempBefore) << "the backup went back into place";
    EXPECT_TRUE(log_.Lines().empty()) << log_.Text();

    EXPECT_TRUE(library_.RenameFile(dir, scratch_ / "missing", nullptr, true).empty());
    EXPECT_EQ(testutil::NamesIn(dir), entryBefore);
}

// A store makes no call that can only fail after taking a directory's lock,
// which any user may hold in the library: no directory on the way that is
// there already is made again, and no entry that holds something is
// removed. Timing cannot show it (a store takes the same locks for its own
// renames), the calls traced do.
void ExpectNoCallBoundToFail(const testutil::SyscallTrace& trace) {
    ASSERT_TRUE(trace.error.empty()) << trace.error;
    EXPECT_EQ(trace.status, 0) << "a check failed in the traced store";
    for (const testutil::TracedCall& call : trace.calls) {
        EXPECT_FALSE(call.MakesDirectory() && call.error == EEXIST) << call;
        EXPECT_FALSE(call.removesDirectory && call.error == ENOTEMPTY) << call;
    }
}

// How many directories the traced calls made (or else removed), of those
// named `name` (any when empty).
int TracedDirectories(const testutil::SyscallTrace& trace, bool made,
                      const std::string& name = "") {
    int count = 0;
    for (const testutil::TracedCall& call : trace.calls) {
        const bool kind = made ? call.MakesDirectory() : call.removesDirectory;
        if (kind && call.error == 0 && (name.empty() || call.name == name)) ++count;
    }
    return count;
}

TEST_F(FileLibraryTest, StoringANewEntryAndOverItMakesNoCallBoundToFail) {
    const fs::path dir = Entry("entry");
    const std::vector<std::string> tempBefore = TempNames();
    const testutil::SyscallTrace trace = testutil::TraceDirectoryCalls([&] {
        EXPECT_EQ(library_.SetFile(category_, "entry", Chars("first"), nullptr), dir);
        EXPECT_EQ(library_.SetFile(category_, "entry", Chars("second"), nullptr), dir);
        std::string content;
        EXPECT_TRUE(library_.GetFile(category_, "entry", zelko::String(), content, nullptr));
        EXPECT_EQ(content, "second");
        EXPECT_EQ(TempNames(), tempBefore);
    });
    ExpectNoCallBoundToFail(trace);
    // The trace saw the stores: each made the entry it moved the data into,
    // and removed the old one in temp.
    EXPECT_GE(TracedDirectories(trace, true, "entry"), 2);
    EXPECT_GE(TracedDirectories(trace, false), 2);
}

// A store that fails or is refused leaves the entry as it was, and no empty
// entry: neither the one made for the move nor the one made for a new entry
// stays, and nothing is removed that could only fail to go. A source on
// another file system (the kernel's own here) passes every look and cannot
// be moved into the entry directory made for it; an older source is
// refused before anything moves.
TEST_F(FileLibraryTest, AFailedOrRefusedStoreLeavesTheEntryAsItWasAndNoEmptyOne) {
    const fs::path elsewhere = "/proc/version";
    ASSERT_TRUE(fs::is_regular_file(elsewhere));
    const std::string kept = testutil::ReadFile(elsewhere);
    const zelko::String stamp(L"20240101000000");
    const fs::path stored = StoreFile("stored", "old.bin", "old", &stamp);
    ASSERT_FALSE(stored.empty());
    const fs::path older = scratch_ / "older.bin";
    Write(older, "older");
    const zelko::String olderStamp(L"2023");
    const std::vector<std::string> tempBefore = TempNames();

    struct Case {
        const char* entry;
        fs::path source;
        const zelko::String* stamp;
        int error;  // logged; 0: refused, nothing moves
    };
    const Case cases[] = {
        {"stored", elsewhere, nullptr, EXDEV},
        {"new", elsewhere, nullptr, EXDEV},
        {"stored", older, &olderStamp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " from " + c.source.string());
        const fs::path dir = Entry(c.entry);
        const std::vector<std::string> entryBefore = testutil::NamesIn(dir);
        const std::string sourceBefore = testutil::ReadFile(c.source);
        const std::size_t linesBefore = log_.Lines().size();
        const testutil::SyscallTrace trace = testutil::TraceDirectoryCalls([&] {
            EXPECT_TRUE(
                library_.SetFile(category_, c.entry, c.source, false, c.stamp, false).empty());
        });
        ExpectNoCallBoundToFail(trace);
        // Nothing moved: there is nothing to give back.
        EXPECT_EQ(log_.Lines().size(), linesBefore + (c.error != 0 ? 1 : 0))
            << "not only the store's own failure:\n"
            << log_.Text();
        if (c.error != 0) {
            EXPECT_GE(TracedDirectories(trace, true, c.entry), 1) << "no entry made for the move";
            const std::string expected = "error: " + std::to_string(c.error) + ", " +
                                         std::strerror(c.error) + " dest: \"" + dir.string() +
                                         "\" src: \"" + c.source.string() + "\"";
            EXPECT_TRUE(log_.Has("RenameFile", expected)) << log_.Text();
        }
        EXPECT_EQ(testutil::NamesIn(dir), entryBefore);
        if (entryBefore.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir))) << "an empty entry stayed";
        } else {
            EXPECT_EQ(testutil::ReadFile(dir / "old.bin"), "old");
        }
        EXPECT_EQ(testutil::ReadFile(c.source), sourceBefore);
        EXPECT_EQ(TempNames(), tempBefore);
    }
    EXPECT_EQ(testutil::ReadFile(elsewhere), kept);
}

// A source that is a link passes the kind checks (links are followed
// there) and is moved into the entry as the link itself; adding rwx for all
// to what is now in the entry must not reach the link's target.
TEST_F(FileLibraryTest, RenameFileOfALinkLeavesItsTargetsModeAndFails) {
    const auto [file, dir] = MakeLinkTargets();
    fs::create_symlink(file, scratch_ / "fileLink");
    fs::create_directory_symlink(dir, scratch_ / "dirLink");

    const struct {
        const char* link;
        fs::path target;
        unsigned mode;
        std::string error;
    } cases[] = {
        {"fileLink", file, 0600, "40, Too many levels of symbolic links"},
        {"dirLink", dir, 0700, "20, Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path dest = Entry(c.link);
        const fs::path source = scratch_ / c.link;
        EXPECT_TRUE(library_.RenameFile(dest, source, nullptr, false).empty());
        EXPECT_EQ(Mode(c.target), c.mode);
        const std::string expected = "error: " + c.error + " dest: \"" + dest.string() +
                                     "\" src: \"" + source.string() + "\"";
        EXPECT_TRUE(log_.Has("RenameFile", expected)) << log_.Text();
    }
    EXPECT_EQ(testutil::ReadFile(file), "secret");
}

// A link as the source fails only after its move: the rights added to what
// now lies in the entry are refused on the link. The store gives the link
// back where it was, and the entry is then as it was: a new one is gone, a
// stored one is back whole, nothing stays in temp and no call is made that
// could only fail. The link's target keeps its mode and bytes.
TEST_F(FileLibraryTest, AStoreOfALinkFailingAfterItsMoveGivesItBackAndLeavesTheEntryAsItWas) {
    const auto [file, directory] = MakeLinkTargets();
    const zelko::String stamp(L"20240101000000");
    ASSERT_FALSE(StoreFile("stored", "old.bin", "old", &stamp).empty());

    const struct {
        const char* entry;
        fs::path target;
        unsigned mode;
        int error;
    } cases[] = {
        {"new", file, 0600, ELOOP},
        {"stored", file, 0600, ELOOP},
        {"new", directory, 0700, ENOTDIR},
        {"stored", directory, 0700, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + ", a link to " + c.target.filename().string());
        const fs::path dir = Entry(c.entry);
        const std::vector<std::string> entryBefore = testutil::NamesIn(dir);
        const std::vector<std::string> tempBefore = TempNames();
        const fs::path source = scratch_ / "link.bin";
        fs::create_symlink(c.target, source);
        const testutil::SyscallTrace trace = testutil::TraceDirectoryCalls([&] {
            EXPECT_TRUE(
                library_.SetFile(category_, c.entry, source, false, nullptr, false).empty());
        });
        ExpectNoCallBoundToFail(trace);
        const std::string failed = "error: " + std::to_string(c.error) + ", " +
                                   std::strerror(c.error) + " dest: \"" + dir.string() +
                                   "\" src: \"" + source.string() + "\"";
        EXPECT_TRUE(log_.Has("RenameFile", failed)) << log_.Text();

        ASSERT_TRUE(fs::is_symlink(source)) << "the link was not given back";
        EXPECT_EQ(fs::read_symlink(source), c.target);
        EXPECT_EQ(Mode(c.target), c.mode);
        EXPECT_EQ(testutil::NamesIn(dir), entryBefore);
        if (entryBefore.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir))) << "an empty entry stayed";
        } else {
            EXPECT_EQ(testutil::ReadFile(dir / "old.bin"), "old");
        }
        EXPECT_EQ(TempNames(), tempBefore);
        fs::remove(source);
    }
    EXPECT_EQ(testutil::ReadFile(file), "secret");
}

// Where the source cannot go back (another made a directory at its name
// just after the move), the entry the move filled is not removed: an rmdir
// of it could only fail, after taking the parent's lock, which any user may
// hold. The link stays in it. Over a stored entry the old one, set aside in
// temp, cannot go back over the filled entry: it stays there whole, and the
// failed put-back is logged with its name, as is the source's.
TEST_F(FileLibraryTest, AStoreWhoseSourceCannotGoBackRemovesNoEntryItFilled) {
    const fs::path target = scratch_ / "target.bin";
    Write(target, "secret");
    const zelko::String stamp(L"20240101000000");
    ASSERT_FALSE(StoreFile("stored", "old.bin", "old", &stamp).empty());
    const auto logged = [this](const std::vector<int>& errors, const fs::path& path) {
        for (const int error : errors) {
            const std::string line = "error: " + std::to_string(error) + ", " +
                                     std::strerror(error) + " file: \"" + path.string() + "\"";
            for (const testutil::ScratchLog::Line& l : log_.Lines()) {
                if (l.message == line) return true;
            }
        }
        return false;
    };

    for (const char* entry : {"new", "stored"}) {
        SCOPED_TRACE(entry);
        const fs::path dir = Entry(entry);
        const std::vector<std::string> entryBefore = testutil::NamesIn(dir);
        const std::vector<std::string> tempBefore = TempNames();
        const fs::path source = scratch_ / "link.bin";
        fs::create_symlink(target, source);
        int taken = 0;
        const testutil::SyscallTrace trace = testutil::TraceDirectoryCalls(
            [&] {
                EXPECT_TRUE(
                    library_.SetFile(category_, entry, source, false, nullptr, false).empty());
            },
            [&](const testutil::CallExit& call) {
                if (taken > 0 || (call.number != SYS_renameat && call.number != SYS_renameat2) ||
                    call.error != 0 ||
                    testutil::syscall_trace::ReadString(call.pid, call.arguments[1]) !=
                        "link.bin") {
                    return;
                }
                ++taken;
                EXPECT_TRUE(fs::create_directory(source));
            });
        ExpectNoCallBoundToFail(trace);
        EXPECT_EQ(taken, 1) << "the source was never moved";
        EXPECT_TRUE(logged({EISDIR}, dir / "link.bin")) << log_.Text();

        EXPECT_TRUE(fs::is_directory(fs::symlink_status(source)));
        EXPECT_EQ(testutil::NamesIn(dir), std::vector<std::string>{"link.bin"});
        EXPECT_EQ(fs::read_symlink(dir / "link.bin"), target);
        EXPECT_EQ(testutil::ReadFile(target), "secret");

        const std::vector<std::string> tempAfter = TempNames();
        if (entryBefore.empty()) {
            EXPECT_EQ(tempAfter, tempBefore) << "the empty entry set aside stayed";
        } else {
            const std::vector<std::string> added = Added(tempBefore, tempAfter);
            ASSERT_EQ(added.size(), 1u);
            const fs::path backup = fs::path(GetWorkingTempPath()) / added[0];
            EXPECT_EQ(testutil::NamesIn(backup), entryBefore);
            EXPECT_EQ(testutil::ReadFile(backup / "old.bin"), "old");
            // Which of the two a rename over a full directory gives depends
            // on the file system.
            EXPECT_TRUE(logged({ENOTEMPTY, EEXIST}, backup)) << log_.Text();
        }
        fs::remove(source);
    }
}

// The renameat of a traced child's call, by the names it passed: "" for any
// other call or one that failed.
struct TracedRename {
    std::string from;
    std::string to;
};
TracedRename RenameOf(const testutil::CallExit& call) {
    if ((call.number != SYS_renameat && call.number != SYS_renameat2) || call.error != 0) {
        return TracedRename{};
    }
    return TracedRename{testutil::syscall_trace::ReadString(call.pid, call.arguments[1]),
                        testutil::syscall_trace::ReadString(call.pid, call.arguments[3])};
}

// Whether the traced call looked (lstat, stat) at a name ending in `name`.
bool LooksAt(const testutil::CallExit& call, const std::string& name) {
    if (call.number != SYS_newfstatat && call.number != SYS_statx) return false;
    const std::string looked = testutil::syscall_trace::ReadString(call.pid, call.arguments[1]);
    return !looked.empty() && fs::path(looked).filename() == name;
}

// What another user does in an entry directory every user may write: the
// object at `at` is renamed away to `stash`, and a link of that user's to
// `target` is put at its name.
void SwapForNobodysLink(const fs::path& at, const fs::path& stash, const fs::path& target) {
    EXPECT_EQ(::rename(at.c_str(), stash.c_str()), 0) << std::strerror(errno);
    EXPECT_EQ(::symlink(target.c_str(), at.c_str()), 0) << std::strerror(errno);
    EXPECT_EQ(::lchown(at.c_str(), testutil::kNobody, testutil::kNobody), 0);
}

// Where the link at `path` leads; empty when there is no link.
fs::path LinkTarget(const fs::path& path) {
    boost::system::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    return ec ? fs::path() : target;
}

// The line a store logs as it sets aside what another user put at `at`.
std::string SetAsideLine(const fs::path& at, const fs::path& aside) {
    return "not what was moved there, set aside: \"" + at.string() + "\" as \"" + aside.string() +
           "\"";
}

bool IsNobodys(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == testutil::kNobody;
}

// After the move, the moved file (or directory) lies in a directory every
// user may write. Another user renames it away and puts a link of theirs to
// a file or directory only root may reach at its name: the rights then fail
// on the link, and the store gives back only what it moved. The link never
// comes to the source's name, in a directory only root may write, not even
// for a moment: it goes to temp, with its line, and over a stored entry the
// old entry is back whole.
TEST_F(FileLibraryTest, AnotherUsersObjectInPlaceOfTheMovedSourceNeverReachesTheSourcesDirectory) {
    if (::geteuid() != 0) GTEST_SKIP() << "gives a link to another user";
    const auto [file, directory] = MakeLinkTargets();
    const zelko::String stamp(L"20240101000000");
    const fs::path privateDir = MakePrivateDirectory();
    const fs::path stash = scratch_ / "stash";

    const struct {
        const char* entry;
        bool directorySource;
        fs::path target;
        unsigned mode;
    } cases[] = {
        {"new", false, file, 0600},
        {"stored", false, file, 0600},
        {"new", true, directory, 0700},
        {"stored", true, directory, 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.directorySource ? ", a directory" : ", a file"));
        const fs::path dir = Entry(c.entry);
        fs::remove_all(dir);
        if (std::string(c.entry) == "stored") {
            ASSERT_FALSE(StoreFile("stored", "old.bin", "old", &stamp).empty());
        }
        const std::vector<std::string> entryBefore = testutil::NamesIn(dir);
        const std::vector<std::string> tempBefore = TempNames();
        const fs::path source = privateDir / "incoming";
        MakeSource(source, c.directorySource);
        // Where the moved source lies in the shared directory.
        const fs::path moved = c.directorySource ? dir : dir / "incoming";
        int swapped = 0;
        int nobodysAtSource = 0;
        const testutil::SyscallTrace trace = testutil::TraceDirectoryCalls(
            [&] {
                EXPECT_TRUE(
                    library_.SetFile(category_, c.entry, source, false, nullptr, false).empty());
            },
            [&](const testutil::CallExit& call) {
                if (IsNobodys(source)) ++nobodysAtSource;
                if (swapped > 0 || RenameOf(call).from != "incoming") return;
                ++swapped;
                SwapForNobodysLink(moved, stash, c.target);
            });
        ExpectNoCallBoundToFail(trace);
        EXPECT_EQ(swapped, 1) << "the source was never moved";
        EXPECT_EQ(nobodysAtSource, 0) << "the other user's link came to the source's name";

        EXPECT_EQ(testutil::NamesIn(privateDir), std::vector<std::string>{})
            << "what the store moved was taken away: nothing can go back";
        EXPECT_EQ(Mode(c.target), c.mode);
        EXPECT_EQ(testutil::NamesIn(dir), entryBefore);
        if (entryBefore.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir))) << "an entry stayed";
        } else {
            EXPECT_EQ(testutil::ReadFile(dir / "old.bin"), "old");
        }
        const std::vector<std::string> added = Added(tempBefore, TempNames());
        EXPECT_EQ(added.size(), 1u) << "the link is not in temp";
        for (const std::string& name : added) {
            const fs::path aside = fs::path(GetWorkingTempPath()) / name;
            EXPECT_TRUE(IsNobodys(aside));
            EXPECT_EQ(LinkTarget(aside), c.target);
            const std::string line = SetAsideLine(moved, aside);
            EXPECT_TRUE(log_.Has("SetAside", line)) << line << " not in\n" << log_.Text();
            testutil::RemoveAnyTree(aside);
        }
        // What a faulty store left, so that the next case starts as this one.
        fs::remove_all(privateDir / "incoming");
        if (entryBefore.empty()) fs::remove_all(dir);
        fs::remove_all(stash);
    }
    EXPECT_EQ(testutil::ReadFile(file), "secret");
}

// The look at the moved name and the move-back are two calls: another user
// who swaps their link in between sees it go to the source's name, and the
// look after the move-back, in the source's directory that no other user may
// write, sets it aside in temp at once. The source, a link of the caller's
// that the store gives back as its rights fail on it, stays where that user
// put it.
TEST_F(FileLibraryTest, AnObjectSwappedInJustBeforeTheMoveBackIsSetAsideFromTheSourcesName) {
    if (::geteuid() != 0) GTEST_SKIP() << "gives a link to another user";
    const auto targets = MakeLinkTargets();
    const fs::path privateDir = MakePrivateDirectory();
    const fs::path source = privateDir / "link.bin";
    const fs::path moved = Entry("entry") / "link.bin";
    const fs::path stash = scratch_ / "stash";
    const fs::path nobodysTarget = scratch_ / "elsewhere";

    // The looks at the moved link from the move to the move-back: the
    // last is the one the move-back goes by.
    const auto store = [&](int swapAtLook) {
        fs::create_symlink(targets.file, source);
        bool inFlight = false;
        int looks = 0;
        int lookBeforeMoveBack = 0;
        const testutil::SyscallTrace trace = testutil::TraceDirectoryCalls(
            [&] {
                EXPECT_TRUE(
                    library_.SetFile(category_, "entry", source, false, nullptr, false).empty());
            },
            [&](const testutil::CallExit& call) {
                const TracedRename rename = RenameOf(call);
                if (rename.from == "link.bin") {
                    inFlight = !inFlight;
                    if (!inFlight) lookBeforeMoveBack = looks;
                }
                if (!inFlight || !LooksAt(call, "link.bin")) return;
                if (++looks == swapAtLook) SwapForNobodysLink(moved, stash, nobodysTarget);
            });
        EXPECT_TRUE(trace.error.empty()) << trace.error;
        EXPECT_EQ(trace.status, 0);
        return lookBeforeMoveBack;
    };
    const int look = store(0);
    ASSERT_GT(look, 0) << "no look at the moved link before its move-back";
    fs::remove(source);
    const std::vector<std::string> tempBefore = TempNames();
    ASSERT_EQ(store(look), look);

    EXPECT_EQ(testutil::NamesIn(privateDir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(fs::symlink_status(Entry("entry"))));
    EXPECT_EQ(LinkTarget(stash), targets.file) << "the caller's link was not the one moved";
    const std::vector<std::string> added = Added(tempBefore, TempNames());
    ASSERT_EQ(added.size(), 1u) << "the other user's link is not in temp";
    const fs::path aside = fs::path(GetWorkingTempPath()) / added[0];
    EXPECT_TRUE(IsNobodys(aside));
    EXPECT_EQ(LinkTarget(aside), nobodysTarget);
    const std::string line = SetAsideLine(source, aside);
    EXPECT_TRUE(log_.Has("SetAside", line)) << line << " not in\n" << log_.Text();
    EXPECT_EQ(Mode(targets.file), 0600u);
    fs::remove(aside);
}

// Once the moved data has its rights the store is done with its source: the
// old entry goes, and a failure to write the timestamp file (another user's
// directory, not empty, at its name) keeps the new data in the entry. Were
// it moved back out, its caller would delete it, and neither the old data
// nor the new would remain.
TEST_F(FileLibraryTest, AStoreFailingAtItsTimestampKeepsTheNewDataInTheEntry) {
    if (::geteuid() != 0) GTEST_SKIP() << "gives a directory to another user";
    const zelko::String stamp(L"20240101000000");
    const fs::path dir = StoreFile("stored", "old.bin", "old", &stamp);
    ASSERT_FALSE(dir.empty());
    const std::vector<std::string> tempBefore = TempNames();
    const zelko::String newer(L"20250101000000");
    const fs::path blocker = dir / "20250101000000.timestamp";
    int placed = 0;
    const testutil::SyscallTrace trace = testutil::TraceDirectoryCalls(
        [&] { EXPECT_TRUE(library_.SetFile(category_, "stored", Chars("new"), &newer).empty()); },
        [&](const testutil::CallExit& call) {
            const TracedRename rename = RenameOf(call);
            // The temporary file moved into the entry under its own name.
            if (placed > 0 || rename.from.empty() || rename.from != rename.to) return;
            ++placed;
            EXPECT_TRUE(fs::create_directory(blocker));
            Write(blocker / "kept", "theirs");
            EXPECT_EQ(::chown(blocker.c_str(), testutil::kNobody, testutil::kNobody), 0);
        });
    ASSERT_TRUE(trace.error.empty()) << trace.error;
    EXPECT_EQ(trace.status, 0);
    ASSERT_EQ(placed, 1) << "the data was never moved into the entry";

    const std::string data = DataName(dir);
    EXPECT_TRUE(std::regex_match(data, kUniqueName)) << "the new data left the entry";
    EXPECT_EQ(testutil::ReadFile(dir / data), "new");
    EXPECT_FALSE(fs::exists(dir / "old.bin"));
    EXPECT_EQ(testutil::ReadFile(blocker / "kept"), "theirs");
    EXPECT_EQ(TempNames(), tempBefore);
    const std::string failed = "error: " + std::to_string(ENOTEMPTY) + ", " +
                               std::strerror(ENOTEMPTY) + " dest: \"" + dir.string() + "\" src: \"";
    bool logged = false;
    for (const std::string& message : log_.MessagesOf("RenameFile")) {
        logged = logged || message.compare(0, failed.size(), failed) == 0;
    }
    EXPECT_TRUE(logged) << log_.Text();
}

// Another user's directory or file met where the store puts its own keeps
// its owner and mode, and the store succeeds: an entry directory made at the
// entry's name just after the old entry was set aside takes the data (which
// gets rwx for all), and a file at the new timestamp file's name, made just
// after the old timestamp file of the moved directory went, is written.
TEST_F(FileLibraryTest, AnotherUsersEntryOrTimestampFileMetInTheStoreIsUsedAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "gives a directory and a file to another user";
    const zelko::String stamp(L"20240101000000");
    const fs::path dir = Entry("entry");
    const zelko::String newer(L"20250101000000");
    const fs::path stampFile = dir / "20250101000000.timestamp";

    const struct {
        const char* what;
        bool directorySource;
        fs::path theirs;
        unsigned mode;
    } cases[] = {
        {"an entry directory", false, dir, 0755},
        {"a timestamp file", true, stampFile, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        ASSERT_EQ(StoreFile("entry", "old.bin", "old", &stamp), dir);
        const std::vector<std::string> tempBefore = TempNames();
        const fs::path source = scratch_ / "incoming";
        fs::remove_all(source);
        MakeSource(source, c.directorySource, "19990101000000.timestamp");
        int placed = 0;
        const testutil::SyscallTrace trace = testutil::TraceDirectoryCalls(
            [&] {
                EXPECT_EQ(library_.SetFile(category_, "entry", source, false, &newer, false), dir);
            },
            [&](const testutil::CallExit& call) {
                if (placed > 0 || call.error != 0) return;
                if (c.directorySource) {
                    // The moved directory's old timestamp file just removed.
                    if (call.number != SYS_unlinkat ||
                        testutil::syscall_trace::ReadString(call.pid, call.arguments[1]) !=
                            "19990101000000.timestamp") {
                        return;
                    }
                    Write(c.theirs, "theirs");
                } else {
                    // The old entry just set aside.
                    if (RenameOf(call).from != "entry") return;
                    EXPECT_TRUE(fs::create_directory(c.theirs));
                }
                ++placed;
                EXPECT_EQ(::chown(c.theirs.c_str(), testutil::kNobody, testutil::kNobody), 0);
                EXPECT_EQ(::chmod(c.theirs.c_str(), c.mode), 0);
            });
        ExpectNoCallBoundToFail(trace);
        ASSERT_EQ(placed, 1);

        EXPECT_TRUE(IsNobodys(c.theirs));
        EXPECT_EQ(Mode(c.theirs), c.mode);
        if (c.directorySource) {
            EXPECT_EQ(testutil::NamesIn(dir),
                      (std::vector<std::string>{"20250101000000.timestamp", "a.txt"}));
            EXPECT_EQ(Mode(dir) & 0777, 0777u);
        } else {
            EXPECT_EQ(testutil::NamesIn(dir),
                      (std::vector<std::string>{"20250101000000.timestamp", "incoming"}));
            EXPECT_EQ(testutil::ReadFile(dir / "incoming"), "new");
            EXPECT_EQ(Mode(dir / "incoming") & 0777, 0777u) << "the moved file was not widened";
        }
        EXPECT_EQ(testutil::ReadFile(stampFile), "20250101000000");
        EXPECT_EQ(TempNames(), tempBefore);
        EXPECT_TRUE(log_.Lines().empty()) << log_.Text();
    }
}

TEST_F(FileLibraryTest, RenameFileOntoAPlainFileLogsTheError) {
    const fs::path dest = scratch_ / "occupied";
    Write(dest, "not a directory");
    const fs::path source = scratch_ / "new.bin";
    Write(source, "new");
    const zelko::String stamp(L"2024");

    EXPECT_TRUE(library_.RenameFile(dest, source, &stamp, false).empty());
    EXPECT_EQ(testutil::ReadFile(dest), "not a directory");
    EXPECT_EQ(testutil::ReadFile(source), "new");
    const std::string expected = "error: 20, Not a directory dest: \"" + dest.string() +
                                 "\" src: \"" + source.string() + "\"";
    EXPECT_TRUE(log_.Has("RenameFile", expected)) << log_.Text();
}

TEST_F(FileLibraryTest, SetFileFromAStreamStoresWhatRemains) {
    std::istringstream stream("skip:payload");
    char skipped[5];
    stream.read(skipped, 5);
    const fs::path dir = library_.SetFile(category_, "entry", &stream, nullptr);
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(testutil::ReadFile(dir / DataName(dir)), "payload");
}

TEST_F(FileLibraryTest, SetFileWithANullStreamCreatesNothing) {
    const std::vector<std::string> tempBefore = TempNames();
    EXPECT_TRUE(library_.SetFile(category_, "entry", nullptr, nullptr).empty());
    EXPECT_FALSE(fs::exists(Entry("entry").parent_path()));
    EXPECT_EQ(TempNames(), tempBefore);
    EXPECT_TRUE(log_.Lines().empty()) << log_.Text();
}

TEST_F(FileLibraryTest, SetFileCopyKeepsTheSourceAndNoCopyStaysInTemp) {
    const std::vector<std::string> tempBefore = TempNames();
    const fs::path source = scratch_ / "kept.cpb";
    Write(source, "content");
    const fs::path dir = library_.SetFile(category_, "entry", source, true, nullptr, false);
    ASSERT_EQ(dir, Entry("entry"));
    EXPECT_EQ(testutil::ReadFile(source), "content");
    EXPECT_EQ(testutil::ReadFile(dir / "kept.cpb"), "content");
    EXPECT_EQ(Mode(dir / "kept.cpb") & 0777, 0777u);
    EXPECT_EQ(TempNames(), tempBefore);
}

TEST_F(FileLibraryTest, SetFileOfAMissingSourceGivesNothing) {
    EXPECT_TRUE(
        library_.SetFile(category_, "entry", scratch_ / "missing", false, nullptr, false).empty());
    EXPECT_TRUE(log_.Lines().empty()) << log_.Text();
}

// A temporary file that cannot be written whole must not replace the entry.
TEST_F(FileLibraryTest, ShortWriteLeavesTheEntryAsItWas) {
    const fs::path dir = library_.SetFile(category_, "entry", Chars("old list"), nullptr);
    ASSERT_FALSE(dir.empty());
    const std::vector<std::string> entryBefore = testutil::NamesIn(dir);
    const std::vector<std::string> tempBefore = TempNames();

    constexpr rlim_t kLimit = 64 * 1024;
    const std::string big(2 * kLimit, 'x');
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
    {
        const zelko::scoped_finally restore([&] {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, savedSignal);
        });
        struct rlimit small = saved;
        small.rlim_cur = kLimit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

        EXPECT_TRUE(library_.SetFile(category_, "entry", Chars(big), nullptr).empty());
        std::istringstream stream(big);
        EXPECT_TRUE(library_.SetFile(category_, "entry", &stream, nullptr).empty());
    }
    EXPECT_EQ(testutil::NamesIn(dir), entryBefore);
    EXPECT_EQ(testutil::ReadFile(dir / DataName(dir)), "old list");
    EXPECT_EQ(TempNames(), tempBefore) << "the partial temporary file is deleted";

    const std::vector<std::string> errors = log_.MessagesOf("SetFile");
    ASSERT_EQ(errors.size(), 2u) << log_.Text();
    const std::regex bytesForm(
        "error: write .*/temp/.*: File too large\\. file: " + category_.ToUtf8() + " / entry");
    const std::regex streamForm(
        "error: write .*/temp/.*: File too large\\. file: " + category_.ToUtf8() + "/entry");
    EXPECT_TRUE(std::regex_match(errors[0], bytesForm)) << errors[0];
    EXPECT_TRUE(std::regex_match(errors[1], streamForm)) << errors[1];
}

TEST_F(FileLibraryTest, CreateDirPathLooksAtNothingUnlessAskedToCreate) {
    fs::path dir;
    ASSERT_TRUE(library_.CreateDirPath(category_, "entry", dir, false));
    EXPECT_EQ(dir, Entry("entry"));
    EXPECT_FALSE(fs::exists(dir.parent_path()));

    ASSERT_TRUE(library_.CreateDirPath(category_, "entry", dir, true));
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(Mode(dir) & 0777, 0777u);
}

TEST_F(FileLibraryTest, CreateDirPathFailureIsLoggedAndLeavesDir) {
    Write(Entry("x").parent_path(), "a file where the category should be");
    fs::path dir = "unchanged";
    EXPECT_FALSE(library_.CreateDirPath(category_, "x", dir, true));
    EXPECT_EQ(dir, fs::path("unchanged"));
    const std::vector<std::string> errors = log_.MessagesOf("CreateDirPath");
    ASSERT_EQ(errors.size(), 1u) << log_.Text();
    EXPECT_TRUE(
        std::regex_match(errors[0], std::regex("error: [0-9]+, .*" + category_.ToUtf8() + ".*")))
        << errors[0];
    EXPECT_TRUE(library_.SetFile(category_, "x", Chars("data"), nullptr).empty());
}

TEST_F(FileLibraryTest, RemoveFileDeletesTheEntryAndIgnoresAMissingOne) {
    const fs::path dir = library_.SetFile(category_, "entry", Chars("data"), nullptr);
    ASSERT_FALSE(dir.empty());
    library_.RemoveFile(category_, "entry");
    EXPECT_FALSE(fs::exists(dir));
    library_.RemoveFile(category_, "entry");
    library_.RemoveFile(category_, "never");
    EXPECT_TRUE(log_.Lines().empty()) << log_.Text();
}

// Another user's directory shaped as the library's: an entry directory
// (private) with a data file and a timestamp file, as the agent would
// write them.
class VictimEntry {
public:
    explicit VictimEntry(const std::string& entry)
        : dir_(testutil::MakeScratchDirectory("verrin-victim-library")) {
        fs::create_directory(dir_ / entry);
        fs::permissions(dir_ / entry, fs::owner_all);
        Write(dir_ / entry / "0000-1111-2222-3333", "private data");
        Write(dir_ / entry / "20200101000000.timestamp", "20200101000000");
        fs::permissions(dir_ / entry / "0000-1111-2222-3333", fs::owner_read | fs::owner_write);
        before_ = testutil::TreeOf(dir_);
    }
    ~VictimEntry() { fs::remove_all(dir_); }
    const fs::path& Dir() const { return dir_; }
    void ExpectUnchanged() const { EXPECT_EQ(testutil::TreeOf(dir_), before_); }

private:
    fs::path dir_;
    std::map<std::string, std::string> before_;
};

// The library's category and entry directories and the temp directory are
// writable by every user, who can rename one away and put a link in its
// place: a store through it fails with its error line and an empty result,
// and the link's target keeps its names, modes and contents.
TEST_F(FileLibraryTest, ALinkInPlaceOfACategoryOrEntryDirectoryIsNotFollowed) {
    const std::vector<std::string> tempBefore = TempNames();
    for (const bool atCategory : {true, false}) {
        const char* what = atCategory ? "category" : "entry";
        const VictimEntry victim("linked");
        const fs::path category = fs::path(GetWorkingLibraryPath()) / category_.ToPathString();
        fs::create_directories(category);
        const fs::path link = atCategory ? category : category / "linked";
        if (atCategory) fs::rename(category, category.string() + "-aside");
        fs::create_directory_symlink(atCategory ? victim.Dir() : victim.Dir() / "linked", link);

        const std::size_t linesBefore = log_.MessagesOf("CreateDirPath").size();
        EXPECT_TRUE(library_.SetFile(category_, "linked", Chars("new"), nullptr).empty()) << what;
        const zelko::String later(std::string("20300101000000"));
        EXPECT_TRUE(library_.SetFile(category_, "linked", Chars("new"), &later).empty()) << what;
        EXPECT_EQ(log_.MessagesOf("CreateDirPath").size(), linesBefore + 2) << what;
        std::string content;
        EXPECT_FALSE(library_.GetFile(category_, "linked", zelko::String(), content, nullptr))
            << what;
        EXPECT_TRUE(fs::is_symlink(link)) << what;
        // Removing the entry removes at most the link itself.
        library_.RemoveFile(category_, "linked");
        victim.ExpectUnchanged();
        fs::remove(link);
        if (atCategory) fs::rename(category.string() + "-aside", category);
    }
    // Nothing of the failed stores stays behind.
    EXPECT_EQ(TempNames(), tempBefore);
}

TEST_F(FileLibraryTest, ALinkInPlaceOfTheLibraryOrTempIsNotFollowed) {
    const fs::path work = GetWorkingPath();
    // The library's failure is its entry's; temp's is the store's own.
    for (const std::string leaf : {"library", "temp"}) {
        const char* function = leaf == "library" ? "CreateDirPath" : "SetFile";
        const VictimEntry victim(category_.ToPathString());
        fs::create_directories(work / leaf);
        fs::rename(work / leaf, work / (leaf + "-aside"));
        fs::create_directory_symlink(victim.Dir(), work / leaf);

        const std::size_t linesBefore = log_.MessagesOf(function).size();
        EXPECT_TRUE(library_.SetFile(category_, "entry", Chars("new"), nullptr).empty()) << leaf;
        EXPECT_EQ(log_.MessagesOf(function).size(), linesBefore + 1) << leaf << log_.Text();
        library_.RemoveFile(category_, "entry");
        library_.ClearTemp();
        victim.ExpectUnchanged();
        fs::remove(work / leaf);
        fs::rename(work / (leaf + "-aside"), work / leaf);
    }
}

// The entry directory is open to every user, who can nest directories in it
// without limit. Replacing the entry moves that chain into temp as the
// backup, whose removal there needs only a few descriptors: with sixteen
// left free the store succeeds, logs nothing and leaves nothing in temp.
TEST_F(FileLibraryTest, ABackupHoldingADeepChainIsRemovedWithFewDescriptors) {
    const fs::path dir = library_.SetFile(category_, "deep", Chars("old"), nullptr);
    ASSERT_FALSE(dir.empty());
    testutil::BuildNestedDirectories(dir, "nested-9", 20000);
    const std::vector<std::string> tempBefore = TempNames();
    fs::path stored;
    {
        const testutil::ScopedDescriptorLimit limit(16);
        ASSERT_TRUE(limit.Ok());
        stored = library_.SetFile(category_, "deep", Chars("new"), nullptr);
    }

    EXPECT_EQ(stored, dir);
    EXPECT_TRUE(log_.Lines().empty()) << log_.Text();
    EXPECT_EQ(TempNames(), tempBefore);
    std::string content;
    EXPECT_TRUE(library_.GetFile(category_, "deep", zelko::String(), content, nullptr));
    EXPECT_EQ(content, "new");
    for (const std::string& name : Added(tempBefore, TempNames())) {
        testutil::RemoveAnyTree(fs::path(GetWorkingTempPath()) / name);
    }
}

// Other users keep adding to an entry while it is replaced: the removal of
// its backup stops at its budget of work, with its failure line, and the
// rest stays in temp, while the new data is stored. On ext4, where each
// pass over the growing backup reads all it has ever held.
TEST_F(FileLibraryTest, ABackupOthersKeepAddingToStopsAtItsBudgetWithItsFailureLine) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a file system of its own";
    constexpr int kAdders = 3;
    constexpr int kBefore = 20000;
    constexpr double kMostCpuSeconds = 5;
    testutil::ExpectInFreshProcess([&] {
        const testutil::PrivateMount mount(testutil::PrivateMount::Type::kExt4);
        ASSERT_TRUE(mount.Ok()) << mount.Error();
        testing_only::SetWorkingPathForTesting(mount.Path().string() + "/");
        const fs::path dir = library_.SetFile(category_, "busy", Chars("old"), nullptr);
        ASSERT_FALSE(dir.empty());
        const std::vector<std::string> tempBefore = TempNames();
        // Held by the adders wherever the entry is moved.
        const int entry = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(entry, 0);
        std::atomic<bool> stop{false};
        std::atomic<long> added{0};
        std::vector<std::thread> adders;
        for (int a = 0; a < kAdders; ++a) {
            adders.emplace_back([&, a] {
                for (long i = 0; !stop; ++i) {
                    const std::string name = "added-" + std::to_string(a) + "-" + std::to_string(i);
                    const int fd = ::openat(entry, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                    if (fd < 0) break;
                    ::close(fd);
                    ++added;
                }
            });
        }
        while (added < kBefore) std::this_thread::yield();

        const double before = testutil::ThreadCpuSeconds();
        const fs::path stored = library_.SetFile(category_, "busy", Chars("new"), nullptr);
        const double spent = testutil::ThreadCpuSeconds() - before;
        stop = true;
        for (std::thread& adder : adders) adder.join();
        ::close(entry);

        EXPECT_EQ(stored, dir);
        std::string content;
        EXPECT_TRUE(library_.GetFile(category_, "busy", zelko::String(), content, nullptr));
        EXPECT_EQ(content, "new");
        const std::vector<std::string> backups = Added(tempBefore, TempNames());
        ASSERT_EQ(backups.size(), 1u) << "the backup stays";
        std::ostringstream line;
        line << "error: 39, " << std::strerror(ENOTEMPTY)
             << " file: " << fs::path(GetWorkingTempPath()) / backups[0];
        bool logged = false;
        for (const auto& l : log_.Lines()) logged = logged || l.message == line.str();
        EXPECT_TRUE(logged) << line.str() << " not in\n" << log_.Text();
        EXPECT_LT(spent, kMostCpuSeconds);
    });
}

// An entry directory is writable by every user, who can give another's file
// the data file's name: it is not read, and the entry is not usable.
TEST_F(FileLibraryTest, ADataFileWithASecondNameIsNotRead) {
    const fs::path dir = library_.SetFile(category_, "entry", Chars("stored"), nullptr);
    ASSERT_FALSE(dir.empty());
    const std::string data = DataName(dir);
    fs::remove(dir / data);
    const testutil::SecondNamedFile other;
    other.LinkAt(dir / data);

    std::string content = "kept";
    EXPECT_FALSE(library_.GetFile(category_, "entry", zelko::String(), content, nullptr));
    EXPECT_EQ(content, "kept");
    zelko::InputFileStream in = library_.OpenFile(dir / data, nullptr);
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(other.State(), other.Initial());
    EXPECT_TRUE(log_.Lines().empty()) << log_.Text();
}

// A file moved into an entry gets rwx for all through its own name there:
// a source with a second name (a temporary file swapped in the shared temp
// directory) keeps its mode, and the store fails with its error line.
TEST_F(FileLibraryTest, RenameFileOfAFileWithASecondNameLeavesItsModeAndFails) {
    const testutil::SecondNamedFile other;
    const fs::path source = scratch_ / "second.bin";
    other.LinkAt(source);
    const fs::path dest = Entry("entry");

    EXPECT_TRUE(library_.SetFile(category_, "entry", source, false, nullptr, false).empty());
    EXPECT_EQ(other.State(), other.Initial());
    const std::string expected = "error: " + std::to_string(EMLINK) + ", " + std::strerror(EMLINK) +
                                 " dest: \"" + dest.string() + "\" src: \"" + source.string() +
                                 "\"";
    EXPECT_TRUE(log_.Has("RenameFile", expected)) << log_.Text();
}

// The timestamp file's name is known in advance, and the entry directory is
// writable by every user: another's file given that name is neither emptied,
// written nor widened, and the store fails with its error line. Of the two
// timestamp files the listing shows, the first is the old one removed;
// which one that is depends on the file system, so the second name is made
// before the old file in half of the entries and after it in the others,
// each with a timestamp of its own, and the open meets it in some.
TEST_F(FileLibraryTest, ATimestampNameWithASecondNameKeepsThatFileAsItWas) {
    const testutil::SecondNamedFile other;
    int refused = 0;
    for (int i = 0; i < 16; ++i) {
        const std::string name = "second-stamp-" + std::to_string(i);
        const zelko::String stored(L"20240101000000");
        const fs::path dir = StoreFile(name.c_str(), "data.bin", "payload", &stored);
        ASSERT_FALSE(dir.empty());
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "202501010000%02d", i);
        const fs::path old = dir / "20240101000000.timestamp";
        if (i % 2 == 1) fs::remove(old);
        other.LinkAt(dir / (std::string(stamp) + ".timestamp"));
        if (i % 2 == 1) Write(old, "20240101000000");

        const zelko::String newer{std::string(stamp)};
        const fs::path result = library_.RenameFile(dir, dir / "data.bin", &newer, false);
        EXPECT_EQ(other.State(), other.Initial()) << name;
        EXPECT_EQ(testutil::ReadFile(dir / "data.bin"), "payload") << name;
        if (result.empty()) {
            ++refused;
            const std::string expected = "error: " + std::to_string(EMLINK) + ", " +
                                         std::strerror(EMLINK) + " dest: \"" + dir.string() +
                                         "\" src: \"" + (dir / "data.bin").string() + "\"";
            EXPECT_TRUE(log_.Has("RenameFile", expected)) << log_.Text();
        }
    }
    EXPECT_GT(refused, 0) << "no open met the second name";
}

}  // namespace
