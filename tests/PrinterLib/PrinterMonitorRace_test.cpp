#include <gtest/gtest.h>

#include <atomic>
#include <boost/shared_ptr.hpp>
#include <thread>

#include "PrinterLib/PrinterMonitor.h"

using PrinterLib::PrinterMonitor;

// Start and Stop in quick succession while cycles and checks come and go
// and another thread reports work done at random: no round may hang (a lost
// stop or wake-up would), and no thread is cancelled.
TEST(PrinterMonitorRaceConcurrencyTest, ManyStartStopRoundsNeverHang) {
    auto monitor = boost::shared_ptr<PrinterMonitor>(new PrinterMonitor("race"));
    std::atomic<bool> finished{false};
    std::atomic<int> cycles{0};
    std::thread notifier([&] {
        while (!finished) {
            monitor->NotifyDone();
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 2000; ++round) {
        monitor->Start(
            [&cycles, round](PrinterMonitor& m, int& period) {
                ++cycles;
                period = 0;
                if (round % 3 == 0) m.NotifyDone();
                return round % 5 != 0;
            },
            [round](bool) { return round % 4 != 0; });
        if (round % 2 == 0) std::this_thread::yield();
        if (round % 7 == 0) monitor->Pause();
        if (round % 11 == 0) monitor->Resume();
        monitor->Stop();
        ASSERT_FALSE(monitor->IsActive());
    }
    finished = true;
    notifier.join();
    monitor.reset();
    EXPECT_GT(cycles.load(), 0);
}
