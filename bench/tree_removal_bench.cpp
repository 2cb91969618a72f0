// bench-links: support pthread
// Directory::RemoveTree against `rm -rf` of the same shape built again, in the
// same run, on a tmpfs and on an ext4 file system of a loop-mounted sparse
// image. Both are mounted by the bench in a mount namespace of its own, so
// nothing depends on what /tmp is and nothing is left mounted; the ext4 side
// needs root and a loop device, and without them only the tmpfs side runs.
// Per shape and file system: the wall time of the removal and the CPU time of
// the removing thread (for rm, of the child), medians over the rounds, and the
// wall ratio RemoveTree / rm -rf. A round builds the shape twice (names made
// from descriptors; files are hard links of a few source files), syncs the
// file system and removes one copy each way, the order alternating by round.
//
// Shapes: 1 many files in one directory; 2 a wide directory of
// subdirectories of a few files each; 3 a deep chain of one-byte names; 4 a
// chain of 255-byte names; 5 a chain in a directory in which many names were
// made and removed (ext4 never shrinks a directory, so every reread of it
// costs its full size); 6 the removal while other threads add names to the
// tree's top directory as fast as they can, so that it stops at its budget
// (ENOTEMPTY); the top directory is emptied first as in shape 5.
// For 6 the rm -rf figure is that of the same start holding, without adders,
// as many names as RemoveTree took away.
//
//   tree_removal_bench [--shapes=1,2,3,4,5,6] [--fs=tmpfs,ext4] [--scale=F]
//                      [--quick] [--rounds=N] [--adders=N] [--adder-seconds=S]
//                      [--scratch=DIR]
//
// --scale multiplies every size and the removal budget (--quick: 0.1); the
// adders stop after --adder-seconds whatever the removal does.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/PrivateMounts.h"
#include "support/Directory.h"

extern char** environ;

const char bench::kProgram[] = "tree_removal_bench";

namespace {

using namespace bench;

using Clock = std::chrono::steady_clock;

const char kTree[] = "tree";
// No more rounds of a case once its removals took this long together.
constexpr double kCaseSeconds = 4;
// Sources of the hard links, used in turn: ext4 allows 65000 links a file.
constexpr int kSources = 256;
constexpr std::size_t kFloodWarmUp = 10000;

struct Options {
    std::vector<int> shapes{1, 2, 3, 4, 5, 6};
    bool tmpfs = true;
    bool ext4 = true;
    double scale = 1;
    int rounds = 3;
    int adders = 2;
    double adderSeconds = 60;
    std::string scratch = "/var/tmp";
};

std::string ErrorName(int error) {
    if (error == 0) return "0";
    const char* name = ::strerrorname_np(error);
    return name != nullptr ? name : std::to_string(error);
}

double SecondsOf(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
    rusage ru{};
    ::getrusage(RUSAGE_THREAD, &ru);
    return SecondsOf(ru.ru_utime) + SecondsOf(ru.ru_stime);
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Ran {
    int status = -1;  // as waitpid gives it
    double wall = 0;
    double cpu = 0;
};

// Runs a program found on PATH and waits for it; the wall time includes its
// start-up.
Ran Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Ran ran;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        errno = error;
        return ran;
    }
    rusage ru{};
    int status = 0;
    while (::wait4(pid, &status, 0, &ru) < 0) Check(errno == EINTR, "wait4");
    ran.wall = Since(start);
    ran.status = status;
    ran.cpu = SecondsOf(ru.ru_utime) + SecondsOf(ru.ru_stime);
    return ran;
}

bool Succeeded(const Ran& ran) {
    return ran.status != -1 && WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0;
}

std::string FirstLineOf(const char* command) {
    FILE* out = ::popen(command, "r");
    if (out == nullptr) return "?";
    char line[256] = "?";
    if (std::fgets(line, sizeof line, out) == nullptr) std::strcpy(line, "?");
    ::pclose(out);
    line[std::strcspn(line, "\n")] = '\0';
    return line;
}

// A file system the shapes are built on: its mount point, held open, and the
// sources of the hard links beside the trees.
struct FileSystem {
    std::string label;
    std::string root;
    int fd = -1;
    int sources = -1;
    std::atomic<std::uint64_t> links{0};

    bool Link(int dir, const char* name) {
        char source[8];
        std::snprintf(source, sizeof source, "s%03d",
                      static_cast<int>(links.fetch_add(1, std::memory_order_relaxed) % kSources));
        return ::linkat(sources, source, dir, name, 0) == 0;
    }
    void LinkOrDie(int dir, const char* name) { Check(Link(dir, name), "linkat " + label); }
    std::string PathOf(const char* name) const { return root + "/" + name; }
};

void Open(FileSystem& fs) {
    fs.fd = ::open(fs.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(fs.fd >= 0, "open " + fs.root);
    Check(::mkdirat(fs.fd, ".sources", 0700) == 0 || errno == EEXIST, "mkdir sources");
    fs.sources = ::openat(fs.fd, ".sources", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(fs.sources >= 0, "open sources");
    for (int i = 0; i < kSources; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "s%03d", i);
        const int file = ::openat(fs.sources, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        Check(file >= 0, "make source");
        ::close(file);
    }
}

int MakeDirectory(int parent, const char* name) {
    Check(::mkdirat(parent, name, 0755) == 0, std::string("mkdirat ") + name);
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Check(fd >= 0, std::string("openat ") + name);
    return fd;
}

// The shapes. Each makes `tree` in the file system's root and returns the
// names it holds, itself included.

std::size_t BuildFlat(FileSystem& fs, const char* tree, std::size_t files) {
    const int top = MakeDirectory(fs.fd, tree);
    char name[24];
    for (std::size_t i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "f%07zu", i);
        fs.LinkOrDie(top, name);
    }
    ::close(top);
    return files + 1;
}

std::size_t BuildWide(FileSystem& fs, const char* tree, std::size_t dirs, std::size_t files) {
    const int top = MakeDirectory(fs.fd, tree);
    char name[24];
    for (std::size_t d = 0; d < dirs; ++d) {
        std::snprintf(name, sizeof name, "d%06zu", d);
        const int sub = MakeDirectory(top, name);
        for (std::size_t f = 0; f < files; ++f) {
            std::snprintf(name, sizeof name, "f%zu", f);
            fs.LinkOrDie(sub, name);
        }
        ::close(sub);
    }
    ::close(top);
    return 1 + dirs * (files + 1);
}

// A chain of `levels` directories below `top`, each named with `length`
// bytes.
std::size_t BuildChain(int top, std::size_t levels, std::size_t length) {
    const std::string name(length, 'c');
    int at = ::dup(top);
    for (std::size_t i = 0; i < levels; ++i) {
        const int next = MakeDirectory(at, name.c_str());
        ::close(at);
        at = next;
    }
    ::close(at);
    return levels;
}

std::size_t BuildDeep(FileSystem& fs, const char* tree, std::size_t levels, std::size_t length) {
    const int top = MakeDirectory(fs.fd, tree);
    const std::size_t names = 1 + BuildChain(top, levels, length);
    ::close(top);
    return names;
}

// `tree` after `holes` names were made in it and removed again; the
// descriptor of it.
int MakeEmptied(FileSystem& fs, const char* tree, std::size_t holes) {
    const int top = MakeDirectory(fs.fd, tree);
    char name[40];
    for (std::size_t i = 0; i < holes; ++i) {
        std::snprintf(name, sizeof name, "hole-%026zu", i);
        fs.LinkOrDie(top, name);
    }
    for (std::size_t i = 0; i < holes; ++i) {
        std::snprintf(name, sizeof name, "hole-%026zu", i);
        Check(::unlinkat(top, name, 0) == 0, "unlink hole");
    }
    return top;
}

std::size_t BuildEmptiedChain(FileSystem& fs, const char* tree, std::size_t holes,
                              std::size_t levels) {
    const int top = MakeEmptied(fs, tree, holes);
    const std::size_t names = 1 + BuildChain(top, levels, 1);
    ::close(top);
    return names;
}

struct Figures {
    double wall = 0;
    double cpu = 0;
    std::string result;  // the return or exit status; what was left, if anything
};

bool Exists(const FileSystem& fs, const char* tree) {
    struct stat st {};
    return ::fstatat(fs.fd, tree, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void RemoveByRm(const FileSystem& fs, const char* tree) {
    if (Exists(fs, tree) && !Succeeded(Spawn({"rm", "-rf", "--", fs.PathOf(tree)}))) {
        Die("cannot clean up " + fs.PathOf(tree));
    }
}

// The removal under test, timed, then whatever it left taken away untimed.
Figures RemoveOurs(FileSystem& fs, const char* tree, std::size_t budget) {
    const zelko::Directory parent = zelko::Directory::OpenTrusted(fs.root);
    if (!parent.IsOpen()) Die("cannot open " + fs.root);
    Figures f;
    const double cpu = ThreadCpuSeconds();
    const Clock::time_point start = Clock::now();
    const int error = parent.RemoveTree(tree, budget);
    f.wall = Since(start);
    f.cpu = ThreadCpuSeconds() - cpu;
    f.result = ErrorName(error);
    return f;
}

Figures RemoveRm(const FileSystem& fs, const char* tree) {
    const Ran ran = Spawn({"rm", "-rf", "--", fs.PathOf(tree)});
    if (ran.status == -1) Die(std::string("cannot run rm: ") + std::strerror(errno));
    Figures f;
    f.wall = ran.wall;
    f.cpu = ran.cpu;
    f.result = Succeeded(ran) ? "0" : "exit " + std::to_string(WEXITSTATUS(ran.status));
    return f;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintHeader() {
    std::printf("%-6s %-34s %8s %6s %11s %9s %11s %9s %7s  %s\n", "fs", "shape", "names", "rounds",
                "ours ms", "cpu ms", "rm -rf ms", "cpu ms", "ratio", "result (ours / rm)");
}

void PrintRow(const std::string& fs, const std::string& shape, std::size_t names, int rounds,
              const std::vector<Figures>& ours, const std::vector<Figures>& rm,
              const std::string& note) {
    auto medianOf = [](const std::vector<Figures>& runs, double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : runs) v.push_back(f.*field);
        return Median(v) * 1e3;
    };
    // The first result other than a clean one stands for all rounds.
    auto resultOf = [](const std::vector<Figures>& runs) {
        for (const Figures& f : runs) {
            if (f.result != "0") return f.result;
        }
        return std::string("0");
    };
    const double oursWall = medianOf(ours, &Figures::wall);
    const double rmWall = medianOf(rm, &Figures::wall);
    std::printf("%-6s %-34s %8zu %6d %11.1f %9.1f %11.1f %9.1f %7.2f  %s / %s%s\n", fs.c_str(),
                shape.c_str(), names, rounds, oursWall, medianOf(ours, &Figures::cpu), rmWall,
                medianOf(rm, &Figures::cpu), oursWall / rmWall, resultOf(ours).c_str(),
                resultOf(rm).c_str(), note.c_str());
    std::fflush(stdout);
}

using Builder = std::function<std::size_t(FileSystem&, const char*)>;

// Shapes 1 to 5: each round builds the shape, removes it one way, builds it
// again and removes it the other way.
void Compare(FileSystem& fs, const std::string& shape, const Builder& build, const Options& o) {
    std::vector<Figures> ours, rm;
    std::size_t names = 0;
    double spent = 0;
    std::string note;
    int round = 0;
    for (; round < o.rounds && (round == 0 || spent < kCaseSeconds); ++round) {
        for (int k = 0; k < 2; ++k) {
            const bool isOurs = (k == 0) == (round % 2 == 0);
            names = build(fs, kTree);
            ::syncfs(fs.fd);
            const std::size_t budget = zelko::Directory::kRemovalBudget;
            const Figures f = isOurs ? RemoveOurs(fs, kTree, budget) : RemoveRm(fs, kTree);
            if (Exists(fs, kTree)) {
                note = isOurs ? ", RemoveTree left some" : ", rm left some";
                RemoveByRm(fs, kTree);
            }
            spent += f.wall;
            (isOurs ? ours : rm).push_back(f);
        }
    }
    PrintRow(fs.label, shape, names, round, ours, rm, note);
}

std::size_t CountEntries(const FileSystem& fs, const char* tree) {
    const int fd = ::openat(fs.fd, tree, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* dir = ::fdopendir(fd);
    Check(dir != nullptr, "fdopendir");
    std::size_t n = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
    }
    ::closedir(dir);
    return n;
}

// Threads adding names to the top of the tree as fast as they can, until told
// to stop, until the deadline, until `cap` names or until the directory is
// gone.
class Adders {
public:
    Adders(FileSystem& fs, int top, int threads, double seconds, std::size_t cap)
        : deadline_(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(seconds))) {
        for (int id = 0; id < threads; ++id) {
            ++running_;
            threads_.emplace_back([=, &fs] {
                Add(fs, top, id, cap);
                --running_;
            });
        }
    }
    ~Adders() { Stop(); }
    std::size_t Added() const { return added_.load(); }
    bool TimedOut() const { return timedOut_.load(); }
    bool Running() const { return running_.load() > 0; }
    // The first failure of a link other than the directory being gone.
    int Error() const { return error_.load(); }
    void Stop() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

private:
    void Add(FileSystem& fs, int top, int id, std::size_t cap) {
        char name[32];
        for (std::size_t i = 0; !stop_.load(std::memory_order_relaxed); ++i) {
            if (i % 64 == 0 && Clock::now() >= deadline_) {
                timedOut_ = true;
                return;
            }
            std::snprintf(name, sizeof name, "a%d-%zu", id, i);
            if (!fs.Link(top, name)) {
                int none = 0;
                if (errno != ENOENT) error_.compare_exchange_strong(none, errno);
                return;
            }
            if (added_.fetch_add(1) + 1 >= cap) return;
        }
    }

    const Clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> timedOut_{false};
    std::atomic<std::size_t> added_{0};
    std::atomic<int> running_{0};
    std::atomic<int> error_{0};
    std::vector<std::thread> threads_;
};

std::size_t Scaled(std::size_t n, const Options& o) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(n) * o.scale));
}

std::size_t Budget(const Options& o) { return Scaled(zelko::Directory::kRemovalBudget, o); }

// Shape 6: RemoveTree while adders add to the top of the tree (emptied of
// `holes` names first), against rm -rf of the same start holding as many
// names as the removal took away, added beforehand.
void Contended(FileSystem& fs, const std::string& shape, std::size_t holes, const Options& o) {
    const std::size_t budget = Budget(o);
    const int top = MakeEmptied(fs, kTree, holes);
    ::syncfs(fs.fd);
    Figures ours;
    std::size_t removed = 0;
    std::string note;
    {
        Adders adders(fs, top, o.adders, o.adderSeconds, 4 * budget);
        const std::size_t warm = std::min(kFloodWarmUp, budget);
        while (adders.Added() < warm && adders.Running()) std::this_thread::yield();
        ours = RemoveOurs(fs, kTree, budget);
        adders.Stop();
        removed = adders.Added() - CountEntries(fs, kTree);
        if (adders.TimedOut()) note = ", adders stopped at their time limit";
        if (adders.Added() >= 4 * budget) note = ", adders stopped at 4x the budget";
        if (adders.Error() != 0) note = ", adders failed: " + ErrorName(adders.Error());
    }
    ::close(top);
    RemoveByRm(fs, kTree);

    const int again = MakeEmptied(fs, kTree, holes);
    char name[32];
    for (std::size_t i = 0; i < removed; ++i) {
        std::snprintf(name, sizeof name, "a0-%zu", i);
        fs.LinkOrDie(again, name);
    }
    ::close(again);
    ::syncfs(fs.fd);
    const Figures rm = RemoveRm(fs, kTree);
    RemoveByRm(fs, kTree);
    PrintRow(fs.label, shape, removed, 1, {ours}, {rm}, note);
}

void RunShapes(FileSystem& fs, const Options& o) {
    // Shapes 1 to 5 stay within one removal's budget, as every tree the
    // agent itself makes does by far; 6 is what goes past it.
    const std::size_t flat = Scaled(20000, o);
    const std::size_t wide = Scaled(2000, o);
    const std::size_t shortChain = Scaled(20000, o);
    const std::size_t longChain = Scaled(4000, o);
    const std::size_t holes = Scaled(200000, o);
    const std::string h = std::to_string(holes);
    for (int shape : o.shapes) {
        switch (shape) {
            case 1:
                Compare(
                    fs, "1 flat: " + std::to_string(flat) + " files",
                    [&](FileSystem& f, const char* t) { return BuildFlat(f, t, flat); }, o);
                break;
            case 2:
                Compare(
                    fs, "2 wide: " + std::to_string(wide) + " dirs x 8 files",
                    [&](FileSystem& f, const char* t) { return BuildWide(f, t, wide, 8); }, o);
                break;
            case 3:
                Compare(
                    fs, "3 chain: " + std::to_string(shortChain) + " x 1-byte",
                    [&](FileSystem& f, const char* t) { return BuildDeep(f, t, shortChain, 1); },
                    o);
                break;
            case 4:
                Compare(
                    fs, "4 chain: " + std::to_string(longChain) + " x 255-byte",
                    [&](FileSystem& f, const char* t) { return BuildDeep(f, t, longChain, 255); },
                    o);
                break;
            case 5:
                for (std::size_t levels : {Scaled(3000, o), Scaled(6000, o)}) {
                    Compare(
                        fs, "5 emptied " + h + " + chain " + std::to_string(levels),
                        [&](FileSystem& f, const char* t) {
                            return BuildEmptiedChain(f, t, holes, levels);
                        },
                        o);
                }
                break;
            case 6:
                Contended(fs, "6 emptied " + h + " + " + std::to_string(o.adders) + " adders",
                          holes, o);
                break;
            default:
                Die("no shape " + std::to_string(shape));
        }
    }
}

std::vector<int> ParseShapes(const std::string& list) {
    std::vector<int> shapes;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        shapes.push_back(std::atoi(list.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return shapes;
}

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: tree_removal_bench [--shapes=1,2,3,4,5,6] [--fs=tmpfs,ext4] "
                 "[--scale=F] [--quick] [--rounds=N] [--adders=N] [--adder-seconds=S] "
                 "[--scratch=DIR]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        const std::string key = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        if (key == "--quick") {
            o.scale = 0.1;
        } else if (value.empty()) {
            Usage();
        } else if (key == "--shapes") {
            o.shapes = ParseShapes(value);
        } else if (key == "--fs") {
            o.tmpfs = value.find("tmpfs") != std::string::npos;
            o.ext4 = value.find("ext4") != std::string::npos;
        } else if (key == "--scale") {
            o.scale = std::atof(value.c_str());
        } else if (key == "--rounds") {
            o.rounds = std::atoi(value.c_str());
        } else if (key == "--adders") {
            o.adders = std::atoi(value.c_str());
        } else if (key == "--adder-seconds") {
            o.adderSeconds = std::atof(value.c_str());
        } else if (key == "--scratch") {
            o.scratch = value;
        } else {
            Usage();
        }
    }
    for (int shape : o.shapes) {
        if (shape < 1 || shape > 6) Usage();
    }
    if (o.scale <= 0 || o.rounds < 1 || o.adders < 1 || o.adderSeconds <= 0 ||
        (!o.tmpfs && !o.ext4)) {
        Usage();
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    MakeScratch(o.scratch);

    const std::string ns = PrivateNamespace();
    std::vector<FileSystem*> systems;
    FileSystem tmpfs, ext4;
    std::string tmpfsWhy;
    if (o.tmpfs) {
        tmpfs.label = "tmpfs";
        tmpfs.root = MountTmpfs(ns, 4, tmpfsWhy);
        if (tmpfsWhy.empty()) systems.push_back(&tmpfs);
    }
    if (o.ext4) {
        std::string why;
        ext4.label = "ext4";
        ext4.root = MountExt4(ns, 4, 2000000, why);
        if (why.empty()) {
            systems.push_back(&ext4);
        } else {
            std::printf("ext4: %s; skipped\n", why.c_str());
        }
    }
    if (!tmpfsWhy.empty()) {
        if (systems.empty()) {
            // Nothing could be mounted: the scratch directory's own file system.
            tmpfs.root = MakeScratchDir("here");
            tmpfs.label = FileSystemType(tmpfs.root);
            systems.push_back(&tmpfs);
            std::printf("tmpfs: %s; running in %s (%s) instead\n", tmpfsWhy.c_str(),
                        tmpfs.root.c_str(), tmpfs.label.c_str());
        } else {
            std::printf("tmpfs: %s; skipped\n", tmpfsWhy.c_str());
        }
    }
    if (systems.empty()) Die("no file system to run on");

    utsname u{};
    ::uname(&u);
    const Ran startUp = Spawn({"rm", "-rf", "--", scratch.dir + "/missing"});
    std::printf(
        "Directory::RemoveTree against %s on Linux %s; sizes x %g, budget %zu names "
        "for shape 6\n",
        FirstLineOf("rm --version").c_str(), u.release, o.scale, Budget(o));
    std::printf(
        "rm -rf start-up, included in its times: %.2f ms; times are medians over the "
        "rounds; ratio = ours / rm -rf wall\n\n",
        startUp.wall * 1e3);
    PrintHeader();
    for (FileSystem* fs : systems) {
        Open(*fs);
        RunShapes(*fs, o);
        ::close(fs->sources);
        ::close(fs->fd);
    }
    return 0;
}
