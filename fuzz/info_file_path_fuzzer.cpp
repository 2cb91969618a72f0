// fuzz-links: families_k47
// "filepath" of the printer-information request names the file the agent
// creates. Without a string free of NUL bytes nothing is created
// (BadArguments); otherwise the file is made new, never reusing one that
// exists, or the request fails with FileAlreadyExists or WriteFile. The
// printer exchange that follows is refused by the harness (Shutdown).
// Only relative paths without ".." are tried, inside a scratch directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/StoppedSequence.h"
#include "messaging/JsonKeyConstants.h"

namespace {

// Each input runs inside the scratch directory; the fuzzer's own relative
// paths (its corpus) are used outside it.
class InScratchDirectory {
public:
    InScratchDirectory() : home_(::open(".", O_RDONLY | O_DIRECTORY)) {
        if (home_ < 0 || ::fchdir(Scratch()) != 0) __builtin_trap();
    }
    ~InScratchDirectory() {
        if (::fchdir(home_) != 0) __builtin_trap();
        ::close(home_);
    }

private:
    static int Scratch() {
        static char dir[] = "/tmp/verrin-fuzz-path-XXXXXX";
        static const int fd = [] {
            if (::mkdtemp(dir) == nullptr) __builtin_trap();
            // Every file made is removed again, so the directory is empty.
            std::atexit([] { ::rmdir(dir); });
            return ::open(dir, O_RDONLY | O_DIRECTORY);
        }();
        return fd;
    }
    int home_;
};

bool StaysHere(const picojson::object& args) {
    const auto found = args.find(JsonKey::filepath);
    if (found == args.end() || !found->second.is<std::string>()) return true;
    const std::string& path = found->second.get<std::string>();
    return path.empty() || (path[0] != '/' && path.find("..") == std::string::npos);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::StoppedSequence s;
    picojson::object args;
    if (!fuzzing::ParseObject(data, size, args) || !StaysHere(args)) return 0;
    const std::string* path = nullptr;
    const auto found = args.find(JsonKey::filepath);
    if (found != args.end() && found->second.is<std::string>()) {
        path = &found->second.get<std::string>();
    }
    const bool wellFormed = path != nullptr && path->find('\0') == std::string::npos;
    const InScratchDirectory inScratch;
    const bool existed = wellFormed && IsRegularFile(*path);

    picojson::object out;
    const PIOErr rc = s.sequence->GatherPrinterInfo(s.io, s.info, *s.spec, args, out);
    if (!wellFormed) {
        if (rc != PIOErr::BadArguments) __builtin_trap();
        return 0;
    }
    switch (rc) {
        case PIOErr::Shutdown:
            if (existed || !IsRegularFile(*path)) __builtin_trap();
            ::unlink(path->c_str());
            break;
        case PIOErr::FileAlreadyExists:
        case PIOErr::WriteFile:
            if (!existed && IsRegularFile(*path)) __builtin_trap();
            break;
        default:
            __builtin_trap();
    }
    return 0;
}
