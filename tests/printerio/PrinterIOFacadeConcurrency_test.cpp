/*
 * Checks that the facade's lock is exclusive per printer name across threads, although each thread
 * builds its own facade object. Lock blocks while another facade holds the same name, and
 * destroying the holder lets the next one in. Facades of different names must not hold each other
 * up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "db/VerrinDBAccessor.h"
#include "printerio/PrinterIOFacade.h"
#include "tests/db/ManagementDatabase.h"

namespace {

using printerIO::PrinterIOFacade;
using namespace std::chrono_literals;

// The printers need no rows: locking reads the table but opens nothing.
class PrinterIOFacadeConcurrencyTest : public ::testing::Test {
protected:
    PrinterIOFacadeConcurrencyTest() { SetDBPath(shared_.Path()); }
    testdb::ManagementDatabase shared_;
};

TEST_F(PrinterIOFacadeConcurrencyTest, SecondFacadeOfAPrinterWaitsForTheFirstToGo) {
    auto first = std::make_unique<PrinterIOFacade>(zelko::String("Printer"));
    ASSERT_EQ(first->Lock(), PIOErr::OK);

    std::atomic<bool> firstGone{false};
    std::atomic<bool> secondLocked{false};
    std::thread second([&] {
        PrinterIOFacade facade{zelko::String("Printer")};
        EXPECT_EQ(facade.Lock(), PIOErr::OK);
        EXPECT_TRUE(firstGone.load()) << "locked while the first facade still held the printer";
        secondLocked = true;
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(secondLocked.load());
    // Set before the reset, because the second thread may get the lock as soon as the reset
    // releases it and would then read a stale false.
    firstGone = true;
    first.reset();
    second.join();
    EXPECT_TRUE(secondLocked.load());
}

TEST_F(PrinterIOFacadeConcurrencyTest, FacadesOfDifferentPrintersDoNotWait) {
    PrinterIOFacade held{zelko::String("Printer A")};
    ASSERT_EQ(held.Lock(), PIOErr::OK);
    auto other = std::async(std::launch::async, [] {
        PrinterIOFacade facade{zelko::String("Printer B")};
        return facade.Lock();
    });
    // The bound turns a wrongly shared lock into a failure report at this line.
    ASSERT_EQ(other.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(other.get(), PIOErr::OK);
}

TEST_F(PrinterIOFacadeConcurrencyTest, ManyThreadsTakeTurnsOnOnePrinter) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 20;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                PrinterIOFacade facade{zelko::String("Shared")};
                facade.Lock();
                // fetch_add returns the count before the addition, so anything but 0 means another
                // thread is inside its turn.
                if (inside.fetch_add(1) != 0) ++overlaps;
                std::this_thread::yield();
                // The count drops before the facade's destructor releases the lock at the end of
                // the round; the other order would report false overlaps.
                inside.fetch_sub(1);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
}

}  // namespace
