// Table objects on several threads share the access log: every line stays
// whole.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "db/AccountingTable.h"
#include "tests/db/ManagementDatabase.h"

namespace {

// Four threads insert 25 rows each and share the database file as well as the log. Writers can
// meet at SQLite's lock, so an insert succeeds only if it waits its turn.
TEST(DBAccessLogConcurrencyTest, LinesFromManyThreadsStayWhole) {
    testdb::ManagementDatabase shared;
    shared.EnableAccessLog();
    constexpr int kThreads = 4;
    constexpr int kInserts = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&shared, t] {
            for (int i = 0; i < kInserts; ++i) {
                VerrinDB::AccountingTable table(shared.Path().c_str());
                VerrinDB::HistoryRecord record;
                record.printer_id = "K" + std::to_string(t);
                record.datetime = db::Timestamp(1000 + i, 0);
                EXPECT_TRUE(table.Insert(record));
            }
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(shared.Count("accounting"), kThreads * kInserts);
    // The pattern has to cover a whole message, so text mixed in from another thread fails it,
    // while the count of 100 finds lost or split lines. The records carry no data, hence the NULL.
    const std::regex timing(
        R"(\[ *\d+ ms\] INSERT INTO accounting\(printer_id, datetime, data\) VALUES\('K\d', '[^']+', NULL\))");
    const auto messages = shared.AccessLogMessages();
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(kThreads * kInserts));
    for (const auto& message : messages) EXPECT_TRUE(std::regex_match(message, timing)) << message;
}

}  // namespace
