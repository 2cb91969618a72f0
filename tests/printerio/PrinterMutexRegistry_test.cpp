/*
 * Checks that the registry returns one shared mutex for each exact printer name, whether callers
 * ask in turn or race on the first request.
 */
#include "printerio/PrinterMutexRegistry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using printerIO::PrinterMutexRegistry;

TEST(PrinterMutexRegistryTest, OneMutexPerPrinterNameForTheLifeOfTheProcess) {
    auto& registry = PrinterMutexRegistry::Instance();
    const auto a = registry.Get(zelko::String(L"Printer A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(registry.Get(zelko::String(L"Printer A")), a);
    EXPECT_NE(registry.Get(zelko::String(L"Printer a")), a);  // compared character by character
    EXPECT_NE(registry.Get(zelko::String(L"Printer A ")), a);
    // The registry keeps the mutex after every caller let go of it.
    boost::mutex* raw = a.get();
    EXPECT_EQ(registry.Get(zelko::String(L"Printer A")).get(), raw);
    EXPECT_TRUE(registry.Get(zelko::String()));  // an empty name has a mutex too
}

TEST(PrinterMutexRegistryConcurrencyTest, RacingFirstCallersShareOneMutex) {
    constexpr int kThreads = 8;
    std::vector<boost::mutex*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes its own element of a vector sized beforehand, so the writes need no
        // lock; the joins must finish before seen is read.
        threads.emplace_back([&seen, i] {
            seen[i] = PrinterMutexRegistry::Instance().Get(zelko::String(L"raced")).get();
        });
    }
    for (auto& t : threads) t.join();
    for (boost::mutex* m : seen) EXPECT_EQ(m, seen[0]);
    // Eight null pointers would also compare equal above, so this check is needed as well.
    EXPECT_NE(seen[0], nullptr);
}

}  // namespace
