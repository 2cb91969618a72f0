#include "PrinterLib/PrinterMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/ScopedFinally.h"

using PrinterLib::PrinterMonitor;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Records the moments of the monitor callback's calls and lets a test wait
// for the n-th one.
class CycleLog {
public:
    void Record() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(Clock::now());
        cond_.notify_all();
    }
    // True when at least n calls came within `patience`.
    bool WaitFor(std::size_t n, std::chrono::milliseconds patience = 10s) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, patience, [&] { return calls_.size() >= n; });
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_.size();
    }
    Clock::time_point At(std::size_t i) {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_.at(i);
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<Clock::time_point> calls_;
};

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

const PrinterMonitor::CheckCallback kAlwaysMonitor = [](bool) { return true; };

// A cycle whose work is done before the callback returns.
PrinterMonitor::MonitorCallback DoneAtOnce(CycleLog& log, int period) {
    return [&log, period](PrinterMonitor& monitor, int& p) {
        log.Record();
        p = period;
        monitor.NotifyDone();
        return true;
    };
}

}  // namespace

TEST(PrinterMonitorConcurrencyTest, EmptyCallbackLeavesItStopped) {
    CycleLog log;
    PrinterMonitor monitor("p");
    monitor.Start(PrinterMonitor::MonitorCallback(), kAlwaysMonitor);
    EXPECT_FALSE(monitor.IsActive());
    monitor.Start(DoneAtOnce(log, 10), PrinterMonitor::CheckCallback());
    EXPECT_FALSE(monitor.IsActive());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(PrinterMonitorConcurrencyTest, FirstCycleAtOnceAndSecondStartIgnored) {
    CycleLog log;
    std::atomic<int> checks{0};
    PrinterMonitor monitor("p");
    monitor.Start(DoneAtOnce(log, 10), [&](bool) {
        ++checks;
        return true;
    });
    ASSERT_TRUE(log.WaitFor(1));
    EXPECT_TRUE(monitor.IsRunning());
    const int before = checks.load();
    monitor.Start(DoneAtOnce(log, 10), [&](bool) {
        ADD_FAILURE() << "a running monitor called the new check";
        return true;
    });
    EXPECT_EQ(checks.load(), before);
    monitor.Stop();
    EXPECT_FALSE(monitor.IsActive());
}

TEST(PrinterMonitorConcurrencyTest, PausedStartRunsNoCycleUntilResumed) {
    CycleLog log;
    PrinterMonitor monitor("p");
    monitor.Start(DoneAtOnce(log, 10), [](bool) { return false; });
    EXPECT_TRUE(monitor.IsActive());
    EXPECT_FALSE(monitor.IsRunning());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(log.Count(), 0u);
    monitor.Resume();
    EXPECT_TRUE(log.WaitFor(1));
    EXPECT_TRUE(monitor.IsRunning());
}

TEST(PrinterMonitorConcurrencyTest, PeriodWrittenByTheWorkCountsFromItsDone) {
    CycleLog log;
    std::vector<std::thread> work;  // touched by the cycle thread until its third cycle
    std::mutex doneMutex;
    std::vector<Clock::time_point> done;
    PrinterMonitor monitor("p");
    // The work of the first two cycles runs on another thread, as the
    // agent's task does, and sets the period there; the third cycle ends
    // the cycle thread.
    monitor.Start(
        [&](PrinterMonitor& m, int& period) {
            if (work.size() == 2) {
                m.NotifyDone();
                log.Record();
                return false;
            }
            work.emplace_back([&m, &period, &doneMutex, &done] {
                std::this_thread::sleep_for(300ms);
                period = 1;
                {
                    std::lock_guard<std::mutex> lock(doneMutex);
                    done.push_back(Clock::now());
                }
                m.NotifyDone();
            });
            log.Record();
            return true;
        },
        kAlwaysMonitor);
    ASSERT_TRUE(log.WaitFor(3));
    for (auto& t : work) t.join();
    std::lock_guard<std::mutex> lock(doneMutex);
    for (std::size_t i = 0; i < 2; ++i) {
        const double gap = SecondsBetween(done.at(i), log.At(i + 1));
        EXPECT_GE(gap, 0.9) << "cycle " << i;
        EXPECT_LT(gap, 5.0) << "cycle " << i;  // far below the 10 s default
    }
}

TEST(PrinterMonitorConcurrencyTest, StopReleasesACycleWhoseWorkNeverReportsDone) {
    CycleLog log;
    auto monitor = std::make_unique<PrinterMonitor>("p");
    monitor->Start(
        [&](PrinterMonitor&, int&) {
            log.Record();
            return true;
        },
        kAlwaysMonitor);
    ASSERT_TRUE(log.WaitFor(1));
    std::this_thread::sleep_for(100ms);
    monitor->Stop();
    const auto stopped = Clock::now();
    monitor.reset();  // joins the cycle thread: it must have left WaitDone
    EXPECT_LT(SecondsBetween(stopped, Clock::now()), 4.0);
    EXPECT_EQ(log.Count(), 1u);
}

TEST(PrinterMonitorConcurrencyTest, StopEndsALongSleepAtOnce) {
    CycleLog log;
    auto monitor = std::make_unique<PrinterMonitor>("p");
    monitor->Start(DoneAtOnce(log, 20), kAlwaysMonitor);
    ASSERT_TRUE(log.WaitFor(1));
    std::this_thread::sleep_for(100ms);
    const auto stopped = Clock::now();
    monitor->Stop();
    monitor.reset();
    EXPECT_LT(SecondsBetween(stopped, Clock::now()), 4.0);
}

TEST(PrinterMonitorConcurrencyTest, PauseDuringACycleSleepsThePeriodThenWaitsForResume) {
    CycleLog log;
    CycleLog checks;
    // The check thread's first look is held inside its callback until the
    // end, so its answer (a Resume) can never undo the Pause under test.
    std::mutex gateMutex;
    std::condition_variable gateCond;
    bool released = false;
    const auto release = [&] {
        std::lock_guard<std::mutex> lock(gateMutex);
        released = true;
        gateCond.notify_all();
    };
    PrinterMonitor monitor("p");
    const zelko::scoped_finally releaseAtEnd([&] { release(); });
    monitor.Start(
        [&](PrinterMonitor& m, int& period) {
            if (log.Count() == 0 && checks.WaitFor(1)) m.Pause();
            log.Record();
            period = 1;
            m.NotifyDone();
            return true;
        },
        [&](bool first) {
            if (first) return true;
            checks.Record();
            std::unique_lock<std::mutex> lock(gateMutex);
            gateCond.wait(lock, [&] { return released; });
            return true;
        });
    ASSERT_TRUE(log.WaitFor(1));
    std::this_thread::sleep_for(1800ms);  // the period and more
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(monitor.IsActive());
    EXPECT_FALSE(monitor.IsRunning());
    const auto resumed = Clock::now();
    monitor.Resume();
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_LT(SecondsBetween(resumed, log.At(1)), 3.0);  // at once, not a whole check period on
}

TEST(PrinterMonitorConcurrencyTest, ResumeDuringThePeriodStartsTheNextCycleAtOnce) {
    CycleLog log;
    PrinterMonitor monitor("p");
    monitor.Start(DoneAtOnce(log, 20), kAlwaysMonitor);
    ASSERT_TRUE(log.WaitFor(1));
    std::this_thread::sleep_for(300ms);  // into the 20 s period
    monitor.Pause();
    monitor.Resume();
    EXPECT_TRUE(log.WaitFor(2, 3s));
}

TEST(PrinterMonitorConcurrencyTest, StopWhileTheCheckRunsKeepsItStopped) {
    std::mutex m;
    std::condition_variable cond;
    bool inCheck = false, release = false;
    CycleLog log;
    auto monitor = std::make_unique<PrinterMonitor>("p");
    monitor->Start(DoneAtOnce(log, 20), [&](bool first) {
        if (first) return true;
        std::unique_lock<std::mutex> lock(m);
        inCheck = true;
        cond.notify_all();
        cond.wait(lock, [&] { return release; });
        return true;
    });
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cond.wait_for(lock, 10s, [&] { return inCheck; }));
    }
    monitor->Pause();
    monitor->Stop();
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
        cond.notify_all();
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(monitor->IsActive());
    const auto stopped = Clock::now();
    monitor.reset();
    EXPECT_LT(SecondsBetween(stopped, Clock::now()), 4.0);
}

TEST(PrinterMonitorConcurrencyTest, FalseFromTheCycleEndsOnlyTheCycleThread) {
    CycleLog log;
    PrinterMonitor monitor("p");
    monitor.Start(
        [&](PrinterMonitor& m, int& period) {
            log.Record();
            period = 0;
            m.NotifyDone();
            return false;
        },
        kAlwaysMonitor);
    ASSERT_TRUE(log.WaitFor(1));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(monitor.IsRunning());
    // A new run needs a stop first; the ended thread is joined by it.
    monitor.Stop();
    monitor.Start(DoneAtOnce(log, 0), kAlwaysMonitor);
    EXPECT_TRUE(log.WaitFor(3));
}

TEST(PrinterMonitorConcurrencyTest, ThrowingCallbacksDoNotEndTheThreads) {
    CycleLog log;
    PrinterMonitor monitor("p");
    monitor.Start(
        [&](PrinterMonitor&, int& period) -> bool {
            log.Record();
            period = 0;
            throw std::runtime_error("cycle failed");
        },
        [](bool first) -> bool {
            if (first) return true;
            throw 5;
        });
    EXPECT_TRUE(log.WaitFor(3));
    EXPECT_TRUE(monitor.IsRunning());
}

TEST(PrinterMonitorConcurrencyTest, ThrowingFirstCheckPassesToTheCallerAndStaysStopped) {
    CycleLog log;
    PrinterMonitor monitor("p");
    EXPECT_THROW(monitor.Start(DoneAtOnce(log, 10),
                               [](bool) -> bool { throw std::runtime_error("no lock"); }),
                 std::runtime_error);
    EXPECT_FALSE(monitor.IsActive());
    monitor.Start(DoneAtOnce(log, 10), kAlwaysMonitor);
    EXPECT_TRUE(log.WaitFor(1));
}

TEST(PrinterMonitorConcurrencyTest, RegistryKeepsOneMonitorPerNameUntilQuitAll) {
    PrinterMonitor::QuitAll();  // an empty registry: nothing happens
    auto a = PrinterMonitor::GetOrCreate("printer-a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, PrinterMonitor::GetOrCreate("printer-a"));
    EXPECT_NE(a, PrinterMonitor::GetOrCreate("printer-b"));

    CycleLog log;
    a->Start(DoneAtOnce(log, 20), kAlwaysMonitor);
    ASSERT_TRUE(log.WaitFor(1));
    PrinterMonitor::QuitAll();
    EXPECT_FALSE(a->IsActive());
    auto again = PrinterMonitor::GetOrCreate("printer-a");
    ASSERT_TRUE(again);
    EXPECT_NE(again, a);
    EXPECT_FALSE(again->IsActive());
    PrinterMonitor::QuitAll();
}

// The agent's cycle task holds the monitor and writes the period after the
// registry let the monitor go: the write lands in live memory (ASan) and
// the last holder's release joins the threads. As in the agent, the cycle
// thread keeps no hold of its own: one that outlived the task's would make
// that thread the last holder, and a monitor cannot join its own thread.
TEST(PrinterMonitorConcurrencyTest, LateTaskOutlivesQuitAll) {
    std::mutex m;
    std::condition_variable cond;
    bool quit = false;
    std::thread task;
    CycleLog log;
    {
        auto monitor = PrinterMonitor::GetOrCreate("late");
        ASSERT_TRUE(monitor);
        monitor->Start(
            [&](PrinterMonitor& self, int& period) {
                task = std::thread([held = self.shared_from_this(), &period, &m, &cond,
                                    &quit]() mutable {
                    {
                        std::unique_lock<std::mutex> lock(m);
                        cond.wait(lock, [&] { return quit; });
                    }
                    period = 3;
                    held->NotifyDone();
                    held.reset();  // the last holder: joins the monitor's threads
                });
                log.Record();
                return true;
            },
            kAlwaysMonitor);
        ASSERT_TRUE(log.WaitFor(1));
    }
    PrinterMonitor::QuitAll();
    {
        std::lock_guard<std::mutex> lock(m);
        quit = true;
        cond.notify_all();
    }
    task.join();
    EXPECT_EQ(log.Count(), 1u);
}

TEST(PrinterMonitorConcurrencyTest, CheckRunsAtOnceThenEveryFiveSecondsAndSteersTheCycle) {
    CycleLog checks;
    CycleLog log;
    std::atomic<bool> allow{false};
    constexpr std::size_t kUnset = 99;
    // Cycles counted by the resuming check itself, before it answers: the
    // cycle it lets go may run at once, so the test thread cannot count them.
    std::atomic<std::size_t> cyclesBeforeResume{kUnset};
    PrinterMonitor monitor("p");
    monitor.Start(DoneAtOnce(log, 1), [&](bool first) {
        if (first) return true;
        const bool answer = allow.load();
        if (answer && cyclesBeforeResume.load() == kUnset) cyclesBeforeResume = log.Count();
        checks.Record();
        return answer;
    });
    ASSERT_TRUE(checks.WaitFor(1));
    allow = true;
    ASSERT_TRUE(checks.WaitFor(2));
    const double gap = SecondsBetween(checks.At(0), checks.At(1));
    EXPECT_GE(gap, 4.9);
    EXPECT_LT(gap, 9.0);  // one check period, not two
    // The first check paused the run; the second one resumed it.
    EXPECT_LE(cyclesBeforeResume.load(), 1u);
    EXPECT_TRUE(log.WaitFor(cyclesBeforeResume.load() + 1, 3s));
    EXPECT_TRUE(monitor.IsRunning());
}
