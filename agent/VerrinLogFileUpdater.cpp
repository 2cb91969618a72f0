#include "agent/VerrinLogFileUpdater.h"

#include <boost/filesystem.hpp>
#include <iostream>
#include <set>

#include "support/DateTime.h"
#include "support/Directory.h"
#include "support/Logger.h"
#include "support/PrinterKey.h"
#include "support/WorkingPath.h"

namespace fs = boost::filesystem;

namespace Verrin {
namespace {

constexpr auto kCyclePeriod = boost::chrono::seconds(86400);

// `name` in `parent`, made when missing with rwx for everyone added. The log
// directories can be renamed and replaced by any user: a link there is the
// directory's failure, never a step into its target. Throws
// boost::filesystem::filesystem_error.
zelko::Directory MakeLogDirectory(const zelko::Directory& parent, const std::string& name) {
    zelko::Directory dir = parent.Make(name, 0777);
    if (!dir.IsOpen()) {
        zelko::ThrowFileSystemError("boost::filesystem::create_directory", parent.PathOf(name),
                                    dir.Error());
    }
    return dir;
}

}  // namespace

VerrinLogFileUpdater::VerrinLogFileUpdater(zelko::String&& printerName)
    : printerName_(std::move(printerName)) {
    // The name becomes a directory: a name that is not one safe component
    // keeps the log directly in "log".
    if (!printerName_.empty() && !IsSafePrinterKey(printerName_, __func__)) {
        std::cerr << "printer name is not usable as a log directory: " << printerName_ << std::endl;
        printerName_ = zelko::String();
    }
    boost::unique_lock<boost::mutex> lock(mutex_);
    thread_ = boost::thread([this] { Loop(); });
    condition_.wait(lock, [this] { return firstCycleDone_; });
}

VerrinLogFileUpdater::~VerrinLogFileUpdater() {
    {
        boost::lock_guard<boost::mutex> lock(mutex_);
        stop_ = true;
    }
    condition_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void VerrinLogFileUpdater::Loop() {
    boost::unique_lock<boost::mutex> lock(mutex_);
    while (!stop_) {
        try {
            Cycle();
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
        } catch (...) {
        }
        firstCycleDone_ = true;
        condition_.notify_all();
        const auto next = boost::chrono::steady_clock::now() + kCyclePeriod;
        condition_.wait_until(lock, next, [this] { return stop_; });
    }
}

void VerrinLogFileUpdater::Cycle() {
    const zelko::Directory work = OpenWorkingDirectory();
    zelko::Directory dir = MakeLogDirectory(work, "log");
    if (!printerName_.empty()) dir = MakeLogDirectory(dir, printerName_.ToPathString());
    zelko::Logger::GetInstance().Open(dir, DateTime::Now().ToDateString('-'));
    RemoveOldLogs(dir);
}

void VerrinLogFileUpdater::RemoveOldLogs(const zelko::Directory& dir) {
    // Listed and removed through the one descriptor: a directory swapped in
    // between the two keeps its files.
    std::vector<zelko::Directory::Entry> entries;
    const int error = dir.List(entries);
    if (error != 0)
        zelko::ThrowFileSystemError("boost::filesystem::directory_iterator", dir.Path(), error);
    std::set<std::string> logs;
    for (const zelko::Directory::Entry& entry : entries) {
        if (entry.kind == zelko::Directory::Kind::kRegularFile &&
            fs::path(entry.name).extension() == ".log") {
            logs.insert(entry.name);
        }
    }
    if (logs.size() <= kKeptLogFiles) return;
    std::size_t excess = logs.size() - kKeptLogFiles;
    for (auto it = logs.begin(); excess > 0; ++it, --excess) dir.Unlink(*it);
}

}  // namespace Verrin
