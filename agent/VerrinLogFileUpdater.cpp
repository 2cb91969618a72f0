#include "agent/VerrinLogFileUpdater.h"

#include <boost/filesystem.hpp>
#include <iostream>
#include <set>

#include "support/DateTime.h"
#include "support/FileDescriptor.h"
#include "support/Logger.h"
#include "support/PrinterKey.h"
#include "support/WorkingPath.h"

namespace fs = boost::filesystem;

namespace Verrin {
namespace {

constexpr auto kCyclePeriod = boost::chrono::seconds(86400);

// Makes dir when missing; a directory made here gets rwx for everyone,
// through a descriptor, so a link swapped in for it keeps its target's mode.
void MakeLogDirectory(const fs::path& dir) {
    if (fs::create_directory(dir)) {
        zelko::FileDescriptor::AddPermissionsNoFollow(dir.string(), 0777,
                                                      zelko::FileDescriptor::Kind::kDirectory);
    }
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
    fs::path dir = fs::path(GetWorkingPath()) / "log";
    MakeLogDirectory(dir);
    if (!printerName_.empty()) {
        dir /= printerName_.ToPathString();
        MakeLogDirectory(dir);
    }
    const fs::path base = dir / DateTime::Now().ToDateString('-');
    zelko::Logger::GetInstance().Open(base.string());
    RemoveOldLogs(dir);
}

void VerrinLogFileUpdater::RemoveOldLogs(const fs::path& dir) {
    std::set<fs::path> logs;
    for (fs::directory_iterator it(dir), end; it != end; ++it) {
        if (fs::is_regular_file(it->status()) && it->path().extension() == ".log") {
            logs.insert(it->path());
        }
    }
    if (logs.size() <= kKeptLogFiles) return;
    std::size_t excess = logs.size() - kKeptLogFiles;
    for (auto it = logs.begin(); excess > 0; ++it, --excess) {
        boost::system::error_code ec;
        fs::remove(*it, ec);
    }
}

}  // namespace Verrin
