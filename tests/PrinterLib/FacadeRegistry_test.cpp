/*
 * Checks the registry that keeps one facade per name and hands it out in a LockedFacade, which
 * holds the facade until the handle goes or is reassigned. GetOrCreate makes a missing entry, the
 * lookups never do, and ClearAll empties the registry. The registry is static and outlives a test,
 * so the tests use separate names and clear it when they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "PrinterLib/PrinterLibFacade.h"

namespace PrinterLib {
namespace {

using Facade = PrinterLibFacade;

class FacadeRegistryTest : public ::testing::Test {
protected:
    // Handles local to a test body are gone before this runs.
    ~FacadeRegistryTest() override { Facade::ClearAll(); }
};

TEST_F(FacadeRegistryTest, LookupsFindOnlyWhatGetOrCreateMade) {
    const zelko::String name("registry-a"), key("REG-KEY"), model("ZELKO VT-K4700 Series");
    EXPECT_FALSE(Facade::Find(name));
    EXPECT_FALSE(Facade::TryFind(name));
    EXPECT_FALSE(Facade::FindWithKey(name, key));
    boost::shared_ptr<Facade> made;
    {
        // The handle ends with this block; made keeps the object for the comparison below.
        LockedFacade created = Facade::GetOrCreate(name, &model, &key, 0x4);
        ASSERT_TRUE(created);
        made = created.Get();
    }
    // An existing name ignores the other arguments.
    const zelko::String other("OTHER");
    LockedFacade again = Facade::GetOrCreate(name, nullptr, &other, 0x200);
    EXPECT_EQ(again.Get(), made);
    EXPECT_EQ(again->GetKey(), "REG-KEY");
    EXPECT_EQ(again->GetFlags() & 0x200, 0);
}

TEST_F(FacadeRegistryTest, FindWithKeyMatchesEmptyOrEqualKeysOnly) {
    const zelko::String name("registry-b"), key("REG-B");
    { ASSERT_TRUE(Facade::GetOrCreate(name, nullptr, &key, 0)); }
    EXPECT_TRUE(Facade::FindWithKey(name, zelko::String()));
    EXPECT_TRUE(Facade::FindWithKey(name, key));
    EXPECT_FALSE(Facade::FindWithKey(name, zelko::String("REG-C")));
    // The refused lookup left the facade free.
    EXPECT_TRUE(Facade::TryFind(name));
}

TEST_F(FacadeRegistryTest, TryFindDoesNotWaitForABusyFacade) {
    const zelko::String name("registry-c");
    LockedFacade held = Facade::GetOrCreate(name, nullptr, nullptr, 0);
    ASSERT_TRUE(held);
    // If TryFind waited, join would never return, since held is released only after it.
    std::thread other([&] { EXPECT_FALSE(Facade::TryFind(name)); });
    other.join();
    held = LockedFacade();
    EXPECT_TRUE(Facade::TryFind(name));
}

TEST_F(FacadeRegistryTest, ClearAllForgetsAndAHeldHandleKeepsItsFacade) {
    const zelko::String name("registry-d");
    LockedFacade held = Facade::GetOrCreate(name, nullptr, nullptr, 0);
    // Keeping old alive stops the fresh facade from reusing its address, which would spoil the
    // last comparison.
    const boost::shared_ptr<Facade> old = held.Get();
    Facade::ClearAll();
    EXPECT_FALSE(Facade::TryFind(name));
    EXPECT_EQ(held.Get(), old);
    held = LockedFacade();
    LockedFacade fresh = Facade::GetOrCreate(name, nullptr, nullptr, 0);
    EXPECT_NE(fresh.Get(), old);
}

TEST(FacadeRegistryConcurrencyTest, OneFacadePerNameAndOneHolderAtATime) {
    const zelko::String name("registry-race");
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    std::vector<PrinterLibFacade*> seen(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Iteration 0 is even, so the threads all start with GetOrCreate and race to make
                // the facade.
                LockedFacade f =
                    (i % 2) ? Facade::Find(name) : Facade::GetOrCreate(name, nullptr, nullptr, 0);
                if (!f) continue;
                seen[t] = f.Get().get();
                // fetch_add returns the count before this thread entered; anything but 0 means a
                // second holder.
                if (inside.fetch_add(1) != 0) overlap = true;
                std::this_thread::yield();
                inside.fetch_sub(1);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(std::set<PrinterLibFacade*>(seen.begin(), seen.end()).size(), 1u);
    // This test has no fixture to clear the registry for it.
    Facade::ClearAll();
}

}  // namespace
}  // namespace PrinterLib
