/*
 * Tests a registry that keeps one shared object per key: creation on first use, callbacks on
 * removal, objects that outlive their entries, and racing threads. Probe counts constructions and
 * destructions in static counters, and the fixture resets them and points the process-wide logger
 * at a scratch file. The tests then judge the registry by the pointers it returns, the counters
 * and the log text. The concurrency fixture adds RaceOn, which lets sixteen threads loose on the
 * same call together.
 */
#include "support/SharedObjectRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/filesystem.hpp>
#include <boost/unordered_map.hpp>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/Files.h"
#include "tests/common/Scratch.h"

namespace fs = boost::filesystem;

namespace {

// Counts its lives; throws a std::exception or a plain int when asked.
struct Probe {
    // Atomic because the concurrency tests build and destroy probes on several threads; static, so
    // SetUp must reset both before each test.
    static std::atomic<int> constructed;
    static std::atomic<int> destroyed;

    enum Fail { kNone, kStd, kOther };
    // Counts only after the last possible throw. No destructor runs for an object whose
    // constructor threw, so a failed probe changes neither counter and the two stay comparable.
    explicit Probe(int v, Fail fail = kNone, std::chrono::milliseconds pause = {}) : value(v) {
        std::this_thread::sleep_for(pause);
        if (fail == kStd) throw std::runtime_error("probe refused");
        if (fail == kOther) throw 7;
        ++constructed;
    }
    ~Probe() { ++destroyed; }

    int value;
};
std::atomic<int> Probe::constructed{0};
std::atomic<int> Probe::destroyed{0};

using Registry = SharedObjectRegistry<std::string, Probe>;

// Fresh counters and a log file of the test's own.
class SharedObjectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Probe::constructed = 0;
        Probe::destroyed = 0;
        // The logger is shared by the whole process, so without this call the lines would go to a
        // file other than the one Log() reads. The logger adds ".log" to the name given here.
        zelko::Logger::GetInstance().Open((dir_ / "day").string());
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Log() const { return testutil::ReadFile(dir_ / "day.log"); }

    // gtest builds a new fixture object for each test, so each one starts with its own directory
    // and an empty registry.
    const fs::path dir_ = testutil::MakeScratchDirectory("verrin-registry");
    Registry registry_;
};

TEST_F(SharedObjectRegistryTest, GetCreatesOnceAndIgnoresArgumentsForAnExistingKey) {
    const auto a = registry_.Get("a", 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->value, 1);
    // kStd would make a second Probe throw, so getting the first pointer back shows that no
    // construction was tried.
    const auto again = registry_.Get("a", 2, Probe::kStd);
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->value, 1);
    const auto b = registry_.Get("b", 2);
    ASSERT_TRUE(b);
    EXPECT_NE(b, a);
    EXPECT_EQ(Probe::constructed, 2);
    EXPECT_EQ(Log(), "");
}

TEST_F(SharedObjectRegistryTest, FailedConstructionIsLoggedInsertsNothingAndIsRetried) {
    EXPECT_FALSE(registry_.Get("k", 1, Probe::kStd));
    const std::string log = Log();
    // The tab and the colon enclose the function field of a log line, and the next check matches
    // the whole message up to its line end.
    EXPECT_NE(log.find("\tGet:"), std::string::npos) << log;
    EXPECT_NE(log.find("\terror: probe refused\n"), std::string::npos) << log;

    EXPECT_FALSE(registry_.Get("k", 2, Probe::kOther));
    EXPECT_EQ(Log(), log);  // swallowed without a line

    const auto k = registry_.Get("k", 3);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->value, 3);
    // Both failed attempts threw before the counter, so only the third call counts.
    EXPECT_EQ(Probe::constructed, 1);
}

TEST_F(SharedObjectRegistryTest, GetOrCreateCallsTheCreatorOnlyWithoutAnObject) {
    int calls = 0;
    // make(v) returns a creator that notes its run in calls and builds Probe(v), so calls tells
    // how often the registry really ran one.
    auto make = [&calls](int v) {
        return [&calls, v] {
            ++calls;
            return boost::shared_ptr<Probe>(new Probe(v));
        };
    };
    const auto a = registry_.GetOrCreate("a", make(1));
    ASSERT_TRUE(a);
    // make(2) itself runs, but the creator it returns must not, so calls stays at 1.
    EXPECT_EQ(registry_.GetOrCreate("a", make(2)), a);
    EXPECT_EQ(calls, 1);

    // A creator that made nothing leaves the key without an object; the
    // next caller's creator fills it.
    EXPECT_FALSE(registry_.GetOrCreate("e", [] { return boost::shared_ptr<Probe>(); }));
    const auto e = registry_.GetOrCreate("e", make(5));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->value, 5);
    EXPECT_EQ(registry_.GetOrCreate("e", make(6)), e);

    EXPECT_FALSE(registry_.GetOrCreate(
        "f", [] { return boost::shared_ptr<Probe>(new Probe(0, Probe::kStd)); }));
    const std::string log = Log();
    EXPECT_NE(log.find("\tGetOrCreate:"), std::string::npos) << log;
    EXPECT_NE(log.find("\terror: probe refused\n"), std::string::npos) << log;
    EXPECT_FALSE(registry_.GetOrCreate(
        "f", [] { return boost::shared_ptr<Probe>(new Probe(0, Probe::kOther)); }));
    EXPECT_EQ(Log(), log);
    // Neither kind of exception may block the key for later callers.
    EXPECT_TRUE(registry_.GetOrCreate("f", make(7)));
}

TEST_F(SharedObjectRegistryTest, ClearCallsBackInKeyOrderThenEmpties) {
    // Inserted out of order on purpose. Each value is the character of its key, so the string
    // built by the callback spells the order of the visits.
    for (const char* key : {"c", "a", "b"}) registry_.Get(key, key[0]);
    std::string seen;
    registry_.Clear([&seen](Probe& p) { seen += static_cast<char>(p.value); });
    EXPECT_EQ(seen, "abc");
    // The test kept none of the returned pointers, so the registry held the last references and
    // Clear destroys all three probes.
    EXPECT_EQ(Probe::destroyed, 3);
    // A surviving entry would give 97, the value of 'a', and not 9.
    EXPECT_EQ(registry_.Get("a", 9)->value, 9);
}

TEST_F(SharedObjectRegistryTest, ClearWithoutCallbackOnlyEmpties) {
    registry_.Get("a", 1);
    registry_.Get("b", 2);
    registry_.Clear(nullptr);
    EXPECT_EQ(Probe::destroyed, 2);
    EXPECT_EQ(registry_.Get("a", 3)->value, 3);
}

TEST_F(SharedObjectRegistryTest, ClearGoesOnPastACallbackThatThrows) {
    for (const char* key : {"a", "b", "c", "d"}) registry_.Get(key, key[0]);
    std::string seen;
    // Covers both kinds of exception, a std::exception for b and an int for c. The visit to d
    // shows that neither ends the loop, and the four destructions below show that the entries go
    // all the same.
    registry_.Clear([&seen](Probe& p) {
        seen += static_cast<char>(p.value);
        if (p.value == 'b') throw std::runtime_error("callback refused");
        if (p.value == 'c') throw 3;
    });
    EXPECT_EQ(seen, "abcd");
    EXPECT_EQ(Probe::destroyed, 4);
    const std::string log = Log();
    EXPECT_NE(log.find("\tClear:"), std::string::npos) << log;
    EXPECT_NE(log.find("\terror: callback refused\n"), std::string::npos) << log;
    EXPECT_EQ(registry_.Get("b", 1)->value, 1);
}

TEST_F(SharedObjectRegistryTest, RemoveCallsBackOnlyForAPresentKey) {
    registry_.Get("a", 1);
    int calls = 0;
    registry_.Remove("absent", [&calls](Probe&) { ++calls; });
    EXPECT_EQ(calls, 0);
    // Still 1 and not 2: removing an absent key left the other entry alone.
    EXPECT_EQ(registry_.Get("a", 2)->value, 1);

    // Adds the value and not 1, so the sum also shows that the callback got the right object.
    registry_.Remove("a", [&calls](Probe& p) { calls += p.value; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(registry_.Get("a", 2)->value, 2);

    registry_.Remove("a", nullptr);
    EXPECT_EQ(Probe::destroyed, 2);
}

TEST_F(SharedObjectRegistryTest, RemoveLogsACallbackThatThrows) {
    registry_.Get("a", 1);
    registry_.Remove("a", [](Probe&) { throw std::runtime_error("remove refused"); });
    const std::string log = Log();
    EXPECT_NE(log.find("\tRemove:"), std::string::npos) << log;
    EXPECT_NE(log.find("\terror: remove refused\n"), std::string::npos) << log;
    registry_.Remove("a", [](Probe&) { throw 1; });
    EXPECT_EQ(Log(), log);
}

TEST_F(SharedObjectRegistryTest, HeldObjectsOutliveTheirEntries) {
    auto a = registry_.Get("a", 1);
    auto b = registry_.Get("b", 2);
    registry_.Remove("a", nullptr);
    registry_.Clear(nullptr);
    // Removing an entry drops only the registry's reference; a and b still hold theirs.
    EXPECT_EQ(Probe::destroyed, 0);
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(b->value, 2);
    // The old object is still alive here, so its address cannot be reused and unequal pointers do
    // mean a new object.
    EXPECT_NE(registry_.Get("a", 3), a);
    a.reset();
    EXPECT_EQ(Probe::destroyed, 1);
    b.reset();
    EXPECT_EQ(Probe::destroyed, 2);
}

// The third template argument replaces the default container. One key is enough here, since a
// hashed map promises no order of visits.
TEST_F(SharedObjectRegistryTest, HashedInstance) {
    SharedObjectRegistry<std::string, Probe,
                         boost::unordered_map<std::string, boost::shared_ptr<Probe>>>
        hashed(1.0f);
    const auto a = hashed.Get("a", 1);
    EXPECT_EQ(hashed.Get("a", 2), a);
    int calls = 0;
    hashed.Clear([&calls](Probe&) { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_NE(hashed.Get("a", 2), a);
}

// Threads that start together on one new key; the constructor's pause
// keeps the others at the door while the first one builds.
class SharedObjectRegistryConcurrencyTest : public SharedObjectRegistryTest {
protected:
    // Runs call(i) on sixteen threads that all wait for one signal, and returns their results by
    // thread index. The results need no lock: the vector has its full size beforehand, each thread
    // writes only its own slot, and join comes before the read.
    template <typename Call>
    std::vector<boost::shared_ptr<Probe>> RaceOn(Call call) {
        constexpr int kThreads = 16;
        std::vector<boost::shared_ptr<Probe>> results(kThreads);
        std::mutex mutex;
        std::condition_variable go;
        bool started = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            // i is captured by value because the loop goes on changing it. The references stay
            // valid because every thread is joined before the function returns.
            threads.emplace_back([&, i] {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // The predicate lets a thread that arrives after notify_all go straight on,
                    // and sends one that wakes without cause back to waiting.
                    go.wait(lock, [&] { return started; });
                }
                results[i] = call(i);
            });
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex, so no thread can test the flag, miss the notification and then
            // sleep for good.
            started = true;
        }
        go.notify_all();
        for (auto& t : threads) t.join();
        return results;
    }
};

TEST_F(SharedObjectRegistryConcurrencyTest, GetOnANewKeyConstructsExactlyOneObject) {
    for (const char* key : {"one", "two", "three"}) {
        // The counters are reset once per test and not per key, so each round compares with its
        // own start.
        const int before = Probe::constructed;
        const auto results = RaceOn([this, key](int i) {
            return registry_.Get(key, i, Probe::kNone, std::chrono::milliseconds(5));
        });
        EXPECT_EQ(Probe::constructed, before + 1) << key;
        // Checked first, because sixteen null pointers would also equal each other. Which thread
        // wins is open, so only pointers are compared, not values.
        ASSERT_TRUE(results[0]);
        for (const auto& r : results) EXPECT_EQ(r, results[0]) << key;
    }
}

TEST_F(SharedObjectRegistryConcurrencyTest, GetOrCreateOnANewKeyCreatesExactlyOneObject) {
    std::atomic<int> calls{0};
    const auto results = RaceOn([this, &calls](int i) {
        return registry_.GetOrCreate("k", [&calls, i] {
            ++calls;
            return boost::shared_ptr<Probe>(
                new Probe(i, Probe::kNone, std::chrono::milliseconds(5)));
        });
    });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(results[0]);
    for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

TEST_F(SharedObjectRegistryConcurrencyTest, GetRacingClearAndRemoveAlwaysGivesALiveObject) {
    std::atomic<bool> stop{false};
    std::thread clearer([&] {
        while (!stop) {
            // The racing threads store i + 1, so a live probe holds 1 to 16 and anything lower is
            // no valid object.
            registry_.Clear([](Probe& p) { EXPECT_GE(p.value, 1); });
            registry_.Remove("k", [](Probe& p) { EXPECT_GE(p.value, 1); });
        }
    });
    auto results = RaceOn([this](int i) {
        boost::shared_ptr<Probe> last;
        for (int n = 0; n < 200; ++n) {
            last = registry_.Get("k", i + 1);
            // A bad object ends the loop with a null result, which the main thread reports after
            // the race.
            if (!last || last->value < 1) return boost::shared_ptr<Probe>();
        }
        return last;
    });
    // RaceOn has joined its threads by now, so the clearing went on for the whole race.
    stop = true;
    clearer.join();
    for (const auto& r : results) EXPECT_TRUE(r);
    // The results and the registry may hold the last references, so both must let go before the
    // counters can match.
    results.clear();
    registry_.Clear(nullptr);
    EXPECT_EQ(Probe::constructed, Probe::destroyed);
}

}  // namespace
