// bench-links: support pthread
// One open of an existing file through Directory::OpenFile, as the trace file
// and the printer lock file are opened in their shared directories. On a tmpfs
// and on ext4 in a loop-mounted sparse image, both mounted by the bench in a
// mount namespace of its own (ext4 needs root and a loop device; without them
// only what can be mounted runs). Each open is timed alone and closed again;
// the bare baseline is a plain openat + close of the same file. Three tables:
//
// - The open with the kernel's hard-link protection and without it, in a
//   fresh directory holding just the file: without it the open also waits on
//   the directory's lock and reads two /proc/self/fd links. Per file system
//   and flags: median and p90 of each, each against bare, and the ratio
//   protected / unprotected of the medians.
// - Without the protection, where the wait reads the directory: the fresh
//   directory against one in which many 64-byte names were made and removed
//   first (ext4 never shrinks a directory, so a listing read from its start
//   reads every emptied block). Per file system, flags and directory: median
//   and p90, open / bare, and the ratio emptied / fresh of the open's medians.
// - On ext4 only, with the setting reading 1: the open, and a Directory::Make
//   of an existing directory (bare: an openat O_DIRECTORY + close of it), in
//   a 0777 directory whose lock other users keep taken (processes of
//   nobody's at nice 19: two rmdir loops of a subdirectory grown to 300,000
//   names and emptied but for one name late in it, two rename loops) and in
//   a quiet one beside it, with a short pause before each call. Neither call
//   takes the lock; the open without the protection and a mkdirat of the
//   existing name wait on it, and show what the loops hold. Per call, road
//   and directory: median and p90, each against bare in its directory, and
//   the ratio busy / quiet of the medians.
//
// Which way the open goes is chosen without touching the kernel's setting: a
// scratch file is bound over /proc/sys/fs/protected_hardlinks in the bench's
// namespace and rewritten to "1" or "0" before each block, so both ways pay
// for the read of a regular file rather than of the sysctl; where the kernel's
// own setting reads 1, a fourth case undoes the bind for its blocks and pays
// for the real read. Without the bind, the first table is skipped, the second
// runs on whatever the kernel has and the third only where that reads 1.
// The cases of a comparison take turns in blocks, so a drift of the machine's
// speed hits them alike.
//
//   shared_open_bench [--names=200000[,N...]] [--opens=20000] [--fs=tmpfs,ext4]
//                     [--tables=protection,emptied,busy] [--case-seconds=S]
//                     [--scratch=DIR]
//
// --opens is the count of timed calls a case; a case stops early once they
// took --case-seconds (default 20). --tables runs only the tables named.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BusyDirectory.h"
#include "bench/PrivateMounts.h"
#include "support/Directory.h"

const char bench::kProgram[] = "shared_open_bench";

namespace {

using namespace bench;

using Clock = std::chrono::steady_clock;

const char kFile[] = "log.txt";
constexpr std::size_t kNameLength = 64;
// Sources of the hard links the names are made as: ext4 allows 65000 links a
// file, and a link costs less than a new inode.
constexpr int kSources = 256;
constexpr int kBlocks = 10;
constexpr int kWarmUp = 1000;

const char kLinkSetting[] = "/proc/sys/fs/protected_hardlinks";
const char kProtected[] = "1\n";
const char kUnprotected[] = "0\n";
// A case that reads the kernel's own setting: the bind is undone for it.
const char kKernelsOwn[] = "";

struct Flags {
    const char* label;
    int flags;
    mode_t mode;
};
// As PelokLog appends a trace line and PrinterLockChecker looks at a lock.
const Flags kFlagSets[] = {{"trace O_WRONLY|O_APPEND|O_CREAT", O_WRONLY | O_APPEND | O_CREAT, 0644},
                           {"lock O_RDONLY|O_NONBLOCK", O_RDONLY | O_NONBLOCK, 0}};

struct Options {
    std::vector<std::size_t> names{200000};
    int opens = 20000;
    bool tmpfs = true;
    bool ext4 = true;
    bool protectionTable = true;
    bool emptiedTable = true;
    bool busyTable = true;
    double caseSeconds = 20;
    std::string scratch = "/var/tmp";
};

// --- The directories. ---

void MakeFile(int dir) {
    const int fd = ::openat(dir, kFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    Check(fd >= 0, "make file");
    ::close(fd);
}

int OpenDir(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Check(fd >= 0, std::string("open ") + name);
    return fd;
}

std::string HoleName(std::size_t i) {
    char number[24];
    std::snprintf(number, sizeof number, "%zu", i);
    std::string name(kNameLength, 'h');
    name.replace(kNameLength - std::strlen(number), std::strlen(number), number);
    return name;
}

// `name` in `root`, in which `holes` names were made and removed, then the
// file made; its size in bytes.
off_t MakeEmptied(int root, const std::string& name, std::size_t holes) {
    Check(::mkdirat(root, name.c_str(), 0755) == 0, "mkdir " + name);
    const int dir = OpenDir(root, name.c_str());
    Check(::mkdirat(root, ".sources", 0700) == 0 || errno == EEXIST, "mkdir sources");
    const int sources = OpenDir(root, ".sources");
    for (int s = 0; s < kSources; ++s) {
        const std::string source = "s" + std::to_string(s);
        const int fd = ::openat(sources, source.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        Check(fd >= 0, "make source");
        ::close(fd);
    }
    for (std::size_t i = 0; i < holes; ++i) {
        const std::string source = "s" + std::to_string(i % kSources);
        Check(::linkat(sources, source.c_str(), dir, HoleName(i).c_str(), 0) == 0, "link hole");
    }
    for (std::size_t i = 0; i < holes; ++i) {
        Check(::unlinkat(dir, HoleName(i).c_str(), 0) == 0, "unlink hole");
    }
    MakeFile(dir);
    struct stat st {};
    Check(::fstat(dir, &st) == 0, "fstat " + name);
    ::syncfs(dir);
    ::close(sources);
    ::close(dir);
    return st.st_size;
}

// --- The hard-link setting the opens read. ---

// The scratch file bound over kLinkSetting, or empty when the kernel's own
// setting is read; whether the bind stands now.
std::string boundSetting;
bool bound = false;

// Binds boundSetting over kLinkSetting again, or undoes the bind, as `want`.
void SetBound(bool want) {
    if (bound == want) return;
    if (want) {
        Check(::mount(boundSetting.c_str(), kLinkSetting, nullptr, MS_BIND, nullptr) == 0,
              std::string("bind over ") + kLinkSetting);
    } else {
        Check(::umount2(kLinkSetting, 0) == 0, std::string("undo the bind over ") + kLinkSetting);
    }
    bound = want;
}

// What kLinkSetting reads now, or "?" when it cannot be read.
std::string ReadLinkSetting() {
    const int fd = ::open(kLinkSetting, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "?";
    char text[16];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    return n < 0 ? "?" : std::string(text, static_cast<std::size_t>(n));
}

// Has the opens from here on read `text` as the setting. Rewrites the bound
// file in place, then reads the setting back: a bind gone would time the
// wrong road unnoticed.
void SetLinkSetting(const char* text) {
    SetBound(text != kKernelsOwn);
    if (text == kKernelsOwn) {
        if (ReadLinkSetting() != "1\n") Die(std::string(kLinkSetting) + " no longer reads 1");
        return;
    }
    const int fd = ::open(boundSetting.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    Check(fd >= 0, "open " + boundSetting);
    const std::size_t length = std::strlen(text);
    Check(::write(fd, text, length) == static_cast<ssize_t>(length), "write " + boundSetting);
    ::close(fd);
    if (ReadLinkSetting() != text) {
        Die(std::string(kLinkSetting) + " no longer reads the bound file");
    }
}

// --- The timing. ---

struct Case {
    const zelko::Directory* dir;
    bool bare;
    // What the bound setting reads for this case, kKernelsOwn for the
    // kernel's own setting, or nullptr for the bare opens.
    const char* setting;
    std::vector<double> micros;
    double spent = 0;  // seconds of timed calls
};

// One call of a case, as it is timed.
using Call = std::function<void(const Case&)>;

void OpenOnce(const Case& c, const Flags& f) {
    if (c.bare) {
        const int fd = ::openat(c.dir->Get(), kFile, f.flags | O_CLOEXEC, f.mode);
        if (fd < 0) Die(std::string("bare openat: ") + std::strerror(errno));
        ::close(fd);
    } else {
        zelko::FileDescriptor fd = c.dir->OpenFile(kFile, f.flags, f.mode);
        if (!fd.IsOpen()) Die(std::string("OpenFile: ") + std::strerror(errno));
    }
}

// `pause`, untimed, goes before each call.
void TimeCalls(Case& c, const Call& once, int calls, double seconds, Clock::duration pause) {
    if (c.setting != nullptr && !boundSetting.empty()) SetLinkSetting(c.setting);
    for (int i = 0; i < calls && c.spent < seconds; ++i) {
        if (pause > Clock::duration::zero()) std::this_thread::sleep_for(pause);
        const Clock::time_point start = Clock::now();
        once(c);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        c.spent += took;
        c.micros.push_back(took * 1e6);
    }
}

struct Spread {
    double median = 0;
    double p90 = 0;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 9 / 10]};
}

// Warm-up, then the cases in turn, a tenth of the calls each time; `pause`
// before each call.
void TakeTurns(std::vector<Case>& cases, const Call& once, const Options& o,
               Clock::duration pause = Clock::duration::zero()) {
    for (Case& c : cases) {
        TimeCalls(c, once, kWarmUp, o.caseSeconds / kBlocks, pause);
        c.micros.clear();
        c.spent = 0;
    }
    const int perBlock = std::max(1, o.opens / kBlocks);
    for (int block = 0; block < kBlocks; ++block) {
        for (Case& c : cases) {
            TimeCalls(c, once, perBlock, o.caseSeconds * (block + 1) / kBlocks, pause);
        }
    }
}

void TakeTurns(std::vector<Case>& cases, const Flags& f, const Options& o) {
    const Call open = [&f](const Case& c) { OpenOnce(c, f); };
    TakeTurns(cases, open, o);
}

// --- With and without hard-link protection. ---

void PrintRoadHeader() {
    std::printf("%-6s %-32s %-12s %6s %9s %9s %9s %12s\n", "fs", "flags", "open", "opens", "median",
                "p90", "open/bare", "prot/unprot");
}

void PrintRoadRow(const std::string& fs, const Flags& f, const char* open, const Case& c,
                  const Case& bare, const std::string& ratio) {
    const Spread s = SpreadOf(c.micros);
    char overBare[16] = "";
    if (&c != &bare) {
        std::snprintf(overBare, sizeof overBare, "%.1f", s.median / SpreadOf(bare.micros).median);
    }
    std::printf("%-6s %-32s %-12s %6zu %7.1fus %7.1fus %9s %12s\n", fs.c_str(), f.label, open,
                c.micros.size(), s.median, s.p90, overBare, ratio.c_str());
}

// Whether the kernel's own setting reads 1.
bool kernelProtects = false;

// Protected, unprotected and bare, in turns, for one flag set.
void CompareRoads(const std::string& fs, const Flags& f, const zelko::Directory& fresh,
                  const Options& o) {
    std::vector<Case> cases = {{&fresh, false, kProtected, {}},
                               {&fresh, false, kUnprotected, {}},
                               {&fresh, true, nullptr, {}}};
    // The kernel's own setting, where it protects: what an open costs with
    // the real read of the sysctl instead of the bound file's.
    if (kernelProtects) cases.push_back({&fresh, false, kKernelsOwn, {}});
    TakeTurns(cases, f, o);
    const auto ratioOf = [&](const Case& c) {
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.2f",
                      SpreadOf(c.micros).median / SpreadOf(cases[1].micros).median);
        return std::string(ratio);
    };
    PrintRoadRow(fs, f, "protected", cases[0], cases[2], ratioOf(cases[0]));
    if (kernelProtects) PrintRoadRow(fs, f, "kernel's 1", cases[3], cases[2], ratioOf(cases[3]));
    PrintRoadRow(fs, f, "unprotected", cases[1], cases[2], "");
    PrintRoadRow(fs, f, "bare", cases[2], cases[2], "");
    std::fflush(stdout);
}

// --- Fresh against emptied. ---

void PrintHeader() {
    std::printf("%-6s %-32s %-16s %6s %11s %10s %10s %9s %9s %14s\n", "fs", "flags", "directory",
                "opens", "open med", "p90", "bare med", "p90", "open/bare", "emptied/fresh");
}

void PrintRow(const std::string& fs, const Flags& f, const std::string& dir, const Case& ours,
              const Case& bare, const std::string& ratio) {
    const Spread o = SpreadOf(ours.micros);
    const Spread b = SpreadOf(bare.micros);
    std::printf("%-6s %-32s %-16s %6zu %9.1fus %8.1fus %8.1fus %7.1fus %9.1f %14s\n", fs.c_str(),
                f.label, dir.c_str(), ours.micros.size(), o.median, o.p90, b.median, b.p90,
                o.median / b.median, ratio.c_str());
}

// Fresh and emptied, OpenFile and bare, for one flag set, without the link
// protection when the setting is bound.
void Compare(const std::string& fs, const Flags& f, const zelko::Directory& fresh,
             const zelko::Directory& emptied, const std::string& emptiedLabel, const Options& o) {
    std::vector<Case> cases = {{&fresh, false, kUnprotected, {}},
                               {&emptied, false, kUnprotected, {}},
                               {&fresh, true, nullptr, {}},
                               {&emptied, true, nullptr, {}}};
    TakeTurns(cases, f, o);
    const double ratio = SpreadOf(cases[1].micros).median / SpreadOf(cases[0].micros).median;
    const double bareRatio = SpreadOf(cases[3].micros).median / SpreadOf(cases[2].micros).median;
    char text[48];
    std::snprintf(text, sizeof text, "%.2f (bare %.2f)", ratio, bareRatio);
    PrintRow(fs, f, "fresh", cases[0], cases[2], "");
    PrintRow(fs, f, emptiedLabel, cases[1], cases[3], text);
    std::fflush(stdout);
}

// "fresh" in `root` (open as `rootFd`), holding just the file.
zelko::Directory MakeFresh(int rootFd, const std::string& root) {
    Check(::mkdirat(rootFd, "fresh", 0755) == 0, "mkdir fresh");
    const int fd = OpenDir(rootFd, "fresh");
    MakeFile(fd);
    ::close(fd);
    zelko::Directory fresh = zelko::Directory::OpenTrusted(root + "/fresh");
    if (!fresh.IsOpen()) Die("cannot open " + root + "/fresh");
    return fresh;
}

// Left clean for the run in the scratch directory's own file system.
void RemoveFresh(int rootFd, const zelko::Directory& fresh) {
    Check(::unlinkat(fresh.Get(), kFile, 0) == 0, "unlink file");
    Check(::unlinkat(rootFd, "fresh", AT_REMOVEDIR) == 0, "rmdir fresh");
}

void RoadsOn(const std::string& label, const std::string& root, const Options& o) {
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(rootFd >= 0, "open " + root);
    {
        const zelko::Directory fresh = MakeFresh(rootFd, root);
        for (const Flags& f : kFlagSets) CompareRoads(label, f, fresh, o);
        RemoveFresh(rootFd, fresh);
    }
    ::close(rootFd);
}

void RunOn(const std::string& label, const std::string& root, const Options& o) {
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(rootFd >= 0, "open " + root);
    const zelko::Directory fresh = MakeFresh(rootFd, root);
    for (std::size_t holes : o.names) {
        std::printf("\n");
        const std::string name = "emptied-" + std::to_string(holes);
        const off_t size = MakeEmptied(rootFd, name, holes);
        const double kib = static_cast<double>(size) / 1024;
        std::printf("%s: %s holds the file alone after %zu names of %zu bytes; its size %.1f %s\n",
                    label.c_str(), name.c_str(), holes, kNameLength,
                    kib < 1024 ? kib : kib / 1024, kib < 1024 ? "KiB" : "MiB");
        const zelko::Directory emptied = zelko::Directory::OpenTrusted(root + "/" + name);
        if (!emptied.IsOpen()) Die("cannot open " + root + "/" + name);
        for (const Flags& f : kFlagSets) Compare(label, f, fresh, emptied, name, o);
        Check(::unlinkat(emptied.Get(), kFile, 0) == 0, "unlink file");
        Check(::unlinkat(rootFd, name.c_str(), AT_REMOVEDIR) == 0, "rmdir " + name);
    }
    RemoveFresh(rootFd, fresh);
    const int sources = ::openat(rootFd, ".sources", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sources >= 0) {
        for (int s = 0; s < kSources; ++s) ::unlinkat(sources, ("s" + std::to_string(s)).c_str(), 0);
        ::close(sources);
        Check(::unlinkat(rootFd, ".sources", AT_REMOVEDIR) == 0, "rmdir sources");
    }
    ::close(rootFd);
}

// --- Beside other users who keep the directory's lock taken. ---

const char kExisting[] = "existing";
const char kMakeLabel[] = "Make of an existing directory";
const char kMkdirLabel[] = "mkdirat of it, EEXIST";
// Before each call beside the loops, as the agent's own calls come seldom:
// calls back to back that take the lock take it again as soon as it is free
// (a reader may whenever no writer holds it), keep the loops from it, and so
// would seem not to wait on them.
constexpr auto kPauseBeside = std::chrono::microseconds(100);

void MakeOnce(const Case& c) {
    if (c.bare) {
        const int fd = ::openat(c.dir->Get(), kExisting, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) Die(std::string("bare openat: ") + std::strerror(errno));
        ::close(fd);
    } else {
        bool made = true;
        const zelko::Directory existing = c.dir->Make(kExisting, 0777, &made);
        if (!existing.IsOpen()) Die(std::string("Make: ") + std::strerror(errno));
        if (made) Die(std::string("Make made ") + kExisting + " anew");
    }
}

// The road Make does not take for a directory that is there: a mkdirat
// first, which takes the directory's lock for a name already there too.
void MkdirOnce(const Case& c) {
    if (::mkdirat(c.dir->Get(), kExisting, 0777) == 0 || errno != EEXIST) {
        Die(std::string("mkdirat of ") + kExisting + " did not fail with EEXIST");
    }
}

// How a case makes its call, and what the link setting reads for it.
struct Road {
    const char* label;
    bool bare;
    const char* setting;
};

void PrintBusyHeader() {
    std::printf("%-32s %-12s %-6s %6s %11s %11s %9s %11s\n", "call", "road", "dir", "calls",
                "median", "p90", "/bare", "busy/quiet");
}

void PrintBusyRow(const char* call, const Road& road, const char* dir, const Case& c,
                  const Case& bare, const std::string& ratio) {
    const Spread s = SpreadOf(c.micros);
    char overBare[16] = "";
    if (&c != &bare) {
        const double over = s.median / SpreadOf(bare.micros).median;
        std::snprintf(overBare, sizeof overBare, over < 100 ? "%.1f" : "%.0f", over);
    }
    std::printf("%-32s %-12s %-6s %6zu %9.1fus %9.1fus %9s %11s\n", call, road.label, dir,
                c.micros.size(), s.median, s.p90, overBare, ratio.c_str());
}

// Each road in the busy directory and in the quiet one, all in turns; the
// bare road comes last (a single road is its own bare).
void CompareBeside(const char* call, const std::vector<Road>& roads, const Call& once,
                   const zelko::Directory& busy, const zelko::Directory& quiet, const Options& o) {
    std::vector<Case> cases;
    for (const Road& r : roads) {
        cases.push_back({&busy, r.bare, r.setting, {}});
        cases.push_back({&quiet, r.bare, r.setting, {}});
    }
    TakeTurns(cases, once, o, kPauseBeside);
    const Case& bareBusy = cases[cases.size() - 2];
    const Case& bareQuiet = cases.back();
    for (std::size_t i = 0; i < roads.size(); ++i) {
        const Case& inBusy = cases[2 * i];
        const Case& inQuiet = cases[2 * i + 1];
        const double busyOverQuiet =
            SpreadOf(inBusy.micros).median / SpreadOf(inQuiet.micros).median;
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, busyOverQuiet < 100 ? "%.2f" : "%.0f", busyOverQuiet);
        PrintBusyRow(call, roads[i], "busy", inBusy, bareBusy, ratio);
        PrintBusyRow(call, roads[i], "quiet", inQuiet, bareQuiet, "");
    }
    std::fflush(stdout);
}

// `path` open, with the file and the directory the calls look for made in it.
zelko::Directory OpenFilled(const std::string& path) {
    zelko::Directory dir = zelko::Directory::OpenTrusted(path);
    if (!dir.IsOpen()) Die("cannot open " + path);
    MakeFile(dir.Get());
    Check(::mkdirat(dir.Get(), kExisting, 0777) == 0, std::string("mkdir ") + kExisting);
    return dir;
}

// The busy directory and the quiet one in `root`, an ext4 file system the
// bench mounted: all they hold goes with it.
void BusyOn(const std::string& root, const Options& o) {
    const BusyDirectory others(root + "/busy");
    std::printf(
        "Beside other users' calls, on ext4 with hard-link protection (%s):\n"
        "a 0777 directory whose lock processes of nobody's at nice 19 keep taken (two rmdir\n"
        "loops of a subdirectory grown to %.1f MiB by %d names and emptied but for one\n"
        "late name, two rename loops), and a quiet one; %lld us between calls. bare is an\n"
        "openat + close of the file, for the Make an openat O_DIRECTORY + close; /bare is\n"
        "against bare in the same directory, busy/quiet the ratio of the medians. The\n"
        "unprotected open and a mkdirat wait on the lock: what the loops hold\n\n",
        boundSetting.empty() ? "the kernel's own setting reads 1" : "the bound setting reads 1",
        static_cast<double>(others.GrownSize()) / (1 << 20), BusyDirectory::kNames,
        static_cast<long long>(kPauseBeside.count()));
    const std::string quietPath = root + "/quiet";
    Check(::mkdir(quietPath.c_str(), 0777) == 0 && ::chmod(quietPath.c_str(), 0777) == 0,
          "mkdir " + quietPath);
    const zelko::Directory busy = OpenFilled(others.Path());
    const zelko::Directory quiet = OpenFilled(quietPath);
    PrintBusyHeader();
    // Without the protection the open waits on the lock, as the mkdirat
    // does: what the loops hold, in the same run.
    std::vector<Road> openRoads = {{"protected", false, kProtected}};
    if (!boundSetting.empty()) openRoads.push_back({"unprotected", false, kUnprotected});
    openRoads.push_back({"bare", true, nullptr});
    for (const Flags& f : kFlagSets) {
        const Call open = [&f](const Case& c) { OpenOnce(c, f); };
        CompareBeside(f.label, openRoads, open, busy, quiet, o);
    }
    CompareBeside(kMakeLabel, {{"Make", false, kProtected}, {"bare", true, nullptr}}, MakeOnce,
                  busy, quiet, o);
    CompareBeside(kMkdirLabel, {{"mkdirat", true, nullptr}}, MkdirOnce, busy, quiet, o);
}

std::vector<std::size_t> ParseList(const std::string& list) {
    std::vector<std::size_t> values;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        values.push_back(std::strtoull(list.substr(at, end - at).c_str(), nullptr, 10));
        at = end + 1;
    }
    return values;
}

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: shared_open_bench [--names=200000[,N...]] [--opens=N] "
                 "[--fs=tmpfs,ext4] [--tables=protection,emptied,busy] [--case-seconds=S] "
                 "[--scratch=DIR]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos || eq + 1 == arg.size()) Usage();
        const std::string key = arg.substr(0, eq);
        const std::string value = arg.substr(eq + 1);
        if (key == "--names") {
            o.names = ParseList(value);
        } else if (key == "--opens") {
            o.opens = std::atoi(value.c_str());
        } else if (key == "--fs") {
            o.tmpfs = value.find("tmpfs") != std::string::npos;
            o.ext4 = value.find("ext4") != std::string::npos;
        } else if (key == "--tables") {
            o.protectionTable = value.find("protection") != std::string::npos;
            o.emptiedTable = value.find("emptied") != std::string::npos;
            o.busyTable = value.find("busy") != std::string::npos;
        } else if (key == "--case-seconds") {
            o.caseSeconds = std::atof(value.c_str());
        } else if (key == "--scratch") {
            o.scratch = value;
        } else {
            Usage();
        }
    }
    const std::size_t most = std::size_t{kSources} * 65000;
    if (o.names.empty() || o.opens < 1 || o.caseSeconds <= 0 || (!o.tmpfs && !o.ext4) ||
        (!o.protectionTable && !o.emptiedTable && !o.busyTable)) {
        Usage();
    }
    for (std::size_t n : o.names) {
        if (n > most) Usage();
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    MakeScratch(o.scratch);

    const std::string ns = PrivateNamespace();
    struct Target {
        std::string label, root;
    };
    std::vector<Target> targets;
    std::vector<std::string> skipped;
    if (o.tmpfs) {
        std::string why;
        const std::string root = MountTmpfs(ns, 8, why);
        if (!root.empty()) targets.push_back({"tmpfs", root});
        else skipped.push_back("tmpfs: " + why);
    }
    // Only an ext4 mounted here takes the busy directory: the scratch
    // directory's own file system would keep what it grew.
    std::string ext4Root;
    std::string ext4Why = "not asked for";
    if (o.ext4) {
        ext4Root = MountExt4(ns, 8, 4000000, ext4Why);
        if (!ext4Root.empty()) targets.push_back({"ext4", ext4Root});
        else skipped.push_back("ext4: " + ext4Why);
    }
    for (const std::string& s : skipped) std::printf("%s; skipped\n", s.c_str());
    if (targets.empty()) {
        // Nothing could be mounted: the scratch directory's own file system.
        const std::string root = MakeScratchDir("here");
        targets.push_back({FileSystemType(root), root});
        std::printf("running in %s (%s) instead\n",
                    root.c_str(), targets.back().label.c_str());
    }

    std::string kernelSetting = ReadLinkSetting();
    if (!kernelSetting.empty() && kernelSetting.back() == '\n') kernelSetting.pop_back();
    std::string why;
    kernelProtects = kernelSetting == "1";
    boundSetting = BindFileOver(ns, kLinkSetting, "protected_hardlinks", kUnprotected, why);
    bound = !boundSetting.empty();
    if (boundSetting.empty()) {
        std::printf("%s; the comparison with and without hard-link protection is skipped\n",
                    why.c_str());
    }

    utsname u{};
    ::uname(&u);
    std::printf(
        "Directory::OpenFile of an existing file against a bare openat + close, Linux %s;\n"
        "each open timed alone and closed, %d opens a case (at most %g s) after %d of warm-up;\n"
        "times are medians and p90s\n",
        u.release, o.opens, o.caseSeconds, kWarmUp);
    if (!boundSetting.empty() && o.protectionTable) {
        std::printf(
            "\nWith and without the kernel's hard-link protection, in a fresh directory (the\n"
            "setting read from a file bound over %s, 1 or 0);\n"
            "prot/unprot is the ratio of the medians\n\n",
            kLinkSetting);
        PrintRoadHeader();
        for (const Target& t : targets) RoadsOn(t.label, t.root, o);
    }
    if (o.emptiedTable) {
        if (!boundSetting.empty()) {
            std::printf("\nWithout hard-link protection (the bound setting reads 0), ");
        } else {
            // With protection, the open reads no listing and the emptied
            // directory costs it nothing.
            std::printf("\nWith the kernel's own hard-link setting (%s%s), ", kernelSetting.c_str(),
                        kernelSetting == "1" ? ": protected, no listing read" : "");
        }
        std::printf(
            "in a fresh directory\n"
            "against emptied ones; emptied/fresh is the ratio of the open's medians\n\n");
        PrintHeader();
        for (const Target& t : targets) RunOn(t.label, t.root, o);
    }
    if (o.busyTable) {
        std::printf("\n");
        if (ext4Root.empty()) {
            std::printf("Beside other users' calls: no ext4 mounted (%s); skipped\n",
                        ext4Why.c_str());
        } else if (boundSetting.empty() && !kernelProtects) {
            std::printf(
                "Beside other users' calls: the hard-link setting reads %s and cannot be\n"
                "bound to read 1; skipped\n",
                kernelSetting.c_str());
        } else {
            BusyOn(ext4Root, o);
        }
    }
    return 0;
}
