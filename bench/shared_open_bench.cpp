// bench-links: support pthread
// One open of an existing file through Directory::OpenFile, as the trace file
// and the printer lock file are opened in their shared directories, in a
// fresh directory holding just the file against a directory in which many
// 64-byte names were made and removed first (ext4 never shrinks a directory,
// so a listing read from its start reads every emptied block). On a tmpfs and
// on ext4 in a loop-mounted sparse image, both mounted by the bench in a mount
// namespace of its own (ext4 needs root and a loop device; without them only
// what can be mounted runs). Each open is timed alone and closed again; the
// bare baseline is a plain openat + close of the same file. Per file system,
// flags and directory: median and p90 of the opens, open / bare, and the
// ratio emptied / fresh of the open's median. The four cases of a row pair
// take turns in blocks, so a drift of the machine's speed hits them alike.
//
//   shared_open_bench [--names=200000[,N...]] [--opens=20000] [--fs=tmpfs,ext4]
//                     [--case-seconds=S] [--scratch=DIR]
//
// A case stops early once its timed opens took --case-seconds (default 20).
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
#include <string>
#include <vector>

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

// --- The timing. ---

struct Case {
    const zelko::Directory* dir;
    bool bare;
    std::vector<double> micros;
    double spent = 0;  // seconds of timed opens
};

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

void TimeOpens(Case& c, const Flags& f, int opens, double seconds) {
    for (int i = 0; i < opens && c.spent < seconds; ++i) {
        const Clock::time_point start = Clock::now();
        OpenOnce(c, f);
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

// Fresh and emptied, OpenFile and bare, for one flag set: warm-up, then the
// four cases in turn, a tenth of the opens each time.
void Compare(const std::string& fs, const Flags& f, const zelko::Directory& fresh,
             const zelko::Directory& emptied, const std::string& emptiedLabel, const Options& o) {
    Case cases[] = {{&fresh, false, {}}, {&emptied, false, {}}, {&fresh, true, {}},
                    {&emptied, true, {}}};
    for (Case& c : cases) {
        TimeOpens(c, f, kWarmUp, o.caseSeconds / kBlocks);
        c.micros.clear();
        c.spent = 0;
    }
    const int perBlock = std::max(1, o.opens / kBlocks);
    for (int block = 0; block < kBlocks; ++block) {
        for (Case& c : cases) TimeOpens(c, f, perBlock, o.caseSeconds * (block + 1) / kBlocks);
    }
    const double ratio = SpreadOf(cases[1].micros).median / SpreadOf(cases[0].micros).median;
    const double bareRatio = SpreadOf(cases[3].micros).median / SpreadOf(cases[2].micros).median;
    char text[48];
    std::snprintf(text, sizeof text, "%.2f (bare %.2f)", ratio, bareRatio);
    PrintRow(fs, f, "fresh", cases[0], cases[2], "");
    PrintRow(fs, f, emptiedLabel, cases[1], cases[3], text);
    std::fflush(stdout);
}

void RunOn(const std::string& label, const std::string& root, const Options& o) {
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(rootFd >= 0, "open " + root);
    Check(::mkdirat(rootFd, "fresh", 0755) == 0, "mkdir fresh");
    {
        const int fd = OpenDir(rootFd, "fresh");
        MakeFile(fd);
        ::close(fd);
    }
    const zelko::Directory fresh = zelko::Directory::OpenTrusted(root + "/fresh");
    if (!fresh.IsOpen()) Die("cannot open " + root + "/fresh");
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
    // Left clean for the run in the scratch directory's own file system.
    Check(::unlinkat(fresh.Get(), kFile, 0) == 0, "unlink file");
    Check(::unlinkat(rootFd, "fresh", AT_REMOVEDIR) == 0, "rmdir fresh");
    const int sources = ::openat(rootFd, ".sources", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sources >= 0) {
        for (int s = 0; s < kSources; ++s) ::unlinkat(sources, ("s" + std::to_string(s)).c_str(), 0);
        ::close(sources);
        Check(::unlinkat(rootFd, ".sources", AT_REMOVEDIR) == 0, "rmdir sources");
    }
    ::close(rootFd);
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
                 "[--fs=tmpfs,ext4] [--case-seconds=S] [--scratch=DIR]\n");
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
        } else if (key == "--case-seconds") {
            o.caseSeconds = std::atof(value.c_str());
        } else if (key == "--scratch") {
            o.scratch = value;
        } else {
            Usage();
        }
    }
    const std::size_t most = std::size_t{kSources} * 65000;
    if (o.names.empty() || o.opens < 1 || o.caseSeconds <= 0 || (!o.tmpfs && !o.ext4)) Usage();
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
    if (o.ext4) {
        std::string why;
        const std::string root = MountExt4(ns, 8, 4000000, why);
        if (!root.empty()) targets.push_back({"ext4", root});
        else skipped.push_back("ext4: " + why);
    }
    for (const std::string& s : skipped) std::printf("%s; skipped\n", s.c_str());
    if (targets.empty()) {
        // Nothing could be mounted: the scratch directory's own file system.
        const std::string root = MakeScratchDir("here");
        targets.push_back({FileSystemType(root), root});
        std::printf("running in %s (%s) instead\n",
                    root.c_str(), targets.back().label.c_str());
    }

    utsname u{};
    ::uname(&u);
    std::printf(
        "Directory::OpenFile of an existing file against a bare openat + close, Linux %s;\n"
        "each open timed alone and closed, %d opens a case (at most %g s) after %d of warm-up;\n"
        "times are medians and p90s; emptied/fresh is the ratio of the open's medians\n\n",
        u.release, o.opens, o.caseSeconds, kWarmUp);
    PrintHeader();
    for (const Target& t : targets) RunOn(t.label, t.root, o);
    return 0;
}
