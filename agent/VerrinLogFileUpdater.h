#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "support/Directory.h"
#include "support/String.h"

namespace Verrin {

// Keeps the process log in "log/<printer name>/<date>.log" under the working
// directory: the constructor returns once the first file is open, then the
// file moves on every 24 hours (counted from start, not from midnight) and
// only the newest 40 ".log" files of the directory stay.
class VerrinLogFileUpdater {
public:
    explicit VerrinLogFileUpdater(zelko::String&& printerName);
    VerrinLogFileUpdater(const VerrinLogFileUpdater&) = delete;
    VerrinLogFileUpdater& operator=(const VerrinLogFileUpdater&) = delete;
    // Stops the thread while it waits and joins it; the log stays open.
    virtual ~VerrinLogFileUpdater();

    // Removes the smallest-named regular ".log" files of dir beyond the 40
    // newest, listing and removing through dir's descriptor. Throws
    // boost::filesystem::filesystem_error when dir cannot be listed.
    virtual void RemoveOldLogs(const zelko::Directory& dir);

    static constexpr std::size_t kKeptLogFiles = 40;

private:
    void Loop();
    void Cycle();

    zelko::String printerName_;
    bool stop_ = false;            // guarded by mutex_
    bool firstCycleDone_ = false;  // guarded by mutex_
    boost::mutex mutex_;
    boost::condition_variable condition_;
    boost::thread thread_;
};

}  // namespace Verrin
