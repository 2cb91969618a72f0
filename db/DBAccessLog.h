#pragma once

#include <chrono>
#include <string>
#include <utility>

namespace db {

// The process-wide database access log: "DBLOG/db.log" in the directory of
// the database that was opened first. An operator switches it on by making
// the "DBLOG" directory; the log never makes it. The file is opened (never
// through a link) at the first line of the process, and only then: a
// directory made later stays unused until the process ends.
//
// Lock order: the log's mutex is a leaf; nothing else is locked or logged
// while it is held.
class DBAccessLog {
public:
    DBAccessLog() = delete;

    // Appends "<local date and time> -- <message>" and a line end when the
    // file is open. Never throws for file errors.
    static void Write(const std::string& message);

    // Records the directory part of a database path: the text before the
    // last '/', or, when that '/' starts the path, before the last '\\'. A
    // path without such a separator leaves the recorded directory as it
    // was (initially ".").
    static void RecordDirectoryOf(const std::string& databasePath);
    static std::string RecordedDirectory();

    // "[", milliseconds right-aligned in 5 columns, " ms] ", statement.
    static std::string TimingMessage(long long milliseconds, const std::string& statement);

    // Measures one step of a statement on the monotonic clock and writes
    // its timing line when it goes. Lives on the caller's stack.
    class ElapsedTime {
    public:
        explicit ElapsedTime(std::string statement)
            : statement_(std::move(statement)), start_(std::chrono::steady_clock::now()) {}
        ElapsedTime(const ElapsedTime&) = delete;
        ElapsedTime& operator=(const ElapsedTime&) = delete;
        virtual ~ElapsedTime();

    private:
        std::string statement_;
        std::chrono::steady_clock::time_point start_;
    };
};

namespace testing_only {
// Closes the log file and forgets that it was opened, so that the next line
// opens it again under the recorded directory. The programs never call this.
void ResetAccessLogForTesting();
}  // namespace testing_only

}  // namespace db
