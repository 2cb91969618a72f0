#include "messaging/AgencyUuid.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/uuid/random_generator.hpp>
#include <cerrno>
#include <exception>
#include <mutex>
#include <system_error>

#include "support/FileDescriptor.h"
#include "support/Logger.h"
#include "support/WorkingPath.h"

namespace fs = boost::filesystem;

namespace {

constexpr const char* kAgencyUuidFile = "AgencyUuid.dat";
constexpr mode_t kAgencyUuidMode = 0666;

// Guards Stored(). Taken once per call, so it costs nothing where the
// identity is asked for once; before the logger's mutex.
std::mutex& StoredMutex() {
    static std::mutex mutex;
    return mutex;
}

// All zero until read or generated.
boost::uuids::uuid& Stored() {
    static boost::uuids::uuid uuid{};
    return uuid;
}

// The working directory is shared, so no link is followed and nothing but a
// regular file is read. The identity is stored only when all 16 bytes were
// read.
void ReadIdentity(const std::string& path, boost::uuids::uuid& out) {
    const zelko::FileDescriptor file = zelko::FileDescriptor::OpenRegular(path, O_RDONLY);
    if (!file.IsOpen()) return;
    boost::uuids::uuid read;
    std::size_t done = 0;
    while (done < read.size()) {
        const ssize_t n = ::read(file.Get(), read.data + done, read.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
    out = read;
}

// A file that cannot be written leaves the identity for this run only.
void WriteIdentity(const std::string& path, const boost::uuids::uuid& uuid) {
    const zelko::FileDescriptor file =
        zelko::FileDescriptor::OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC, kAgencyUuidMode);
    if (!file.IsOpen()) return;
    try {
        file.WriteAll(reinterpret_cast<const char*>(uuid.data), uuid.size(), path);
    } catch (const std::system_error&) {
    }
}

void ReadOrGenerate(const fs::path& path, boost::uuids::uuid& out) {
    if (fs::exists(path) && fs::file_size(path) >= boost::uuids::uuid::static_size()) {
        ReadIdentity(path.string(), out);
        return;
    }
    out = boost::uuids::random_generator()();
    WriteIdentity(path.string(), out);
}

}  // namespace

boost::uuids::uuid GetAgencyUuid() {
    std::lock_guard<std::mutex> lock(StoredMutex());
    boost::uuids::uuid& stored = Stored();
    try {
        // Asked first: a missing working directory ends the process here.
        const fs::path path = fs::path(GetWorkingPath()) / kAgencyUuidFile;
        if (stored.is_nil()) ReadOrGenerate(path, stored);
    } catch (const std::exception& e) {
        ZLOG("agency uuid generate error: ", e.what());
    } catch (...) {
        ZLOG("agency uuid generate error");
    }
    return stored;
}
