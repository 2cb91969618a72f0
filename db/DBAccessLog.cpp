#include "db/DBAccessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iomanip>
#include <mutex>
#include <sstream>

#include "db/Timestamp.h"
#include "support/Directory.h"
#include "support/FileDescriptor.h"

namespace db {
namespace {

constexpr char kLogDirectory[] = "DBLOG";
constexpr char kLogName[] = "db.log";
constexpr char kLineTimeFormat[] = "%Y-%m-%d %H:%M:%S";

struct LogState {
    std::mutex mutex;  // guards everything below
    std::string directory = ".";
    bool openTried = false;  // the file is opened once per process
    zelko::FileDescriptor fd;
};

LogState& State() {
    static LogState state;
    return state;
}

// "DBLOG" beside the database may be replaced by any user: it is reached
// from the database's own directory with no link followed, and only a
// regular file is written (a FIFO would stall every database access).
zelko::FileDescriptor OpenLogFile(const std::string& directory) {
    const zelko::Directory logs = zelko::Directory::OpenTrusted(directory).Open(kLogDirectory);
    return logs.OpenFile(kLogName, O_WRONLY | O_APPEND | O_CREAT, 0666);
}

}  // namespace

void DBAccessLog::Write(const std::string& message) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.openTried) {
        state.openTried = true;
        state.fd = OpenLogFile(state.directory);
    }
    if (!state.fd.IsOpen()) return;
    const Timestamp now(time(nullptr), 0);
    const std::string line = now.Format(kLineTimeFormat) + " -- " + message + "\n";
    try {
        state.fd.WriteAll(line.data(), line.size(), kLogName);
    } catch (const std::exception&) {
        // A line that cannot be written is lost; the access log reports nothing.
    }
}

void DBAccessLog::RecordDirectoryOf(const std::string& databasePath) {
    std::size_t cut = databasePath.rfind('/');
    if (cut == 0) cut = databasePath.rfind('\\');
    if (cut == std::string::npos) return;
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.directory = databasePath.substr(0, cut);
}

std::string DBAccessLog::RecordedDirectory() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.directory;
}

std::string DBAccessLog::TimingMessage(long long milliseconds, const std::string& statement) {
    std::ostringstream text;
    text << "[" << std::setw(5) << std::setfill(' ') << milliseconds << " ms] " << statement;
    return text.str();
}

DBAccessLog::ElapsedTime::~ElapsedTime() {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const long long milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    try {
        Write(TimingMessage(milliseconds, statement_));
    } catch (...) {
        // A destructor must not throw; a lost timing line is harmless.
    }
}

namespace testing_only {
void ResetAccessLogForTesting() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.fd.Close();
    state.openTried = false;
}
}  // namespace testing_only

}  // namespace db
