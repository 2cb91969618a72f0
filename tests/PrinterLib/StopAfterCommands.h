#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "PrinterLib/SequenceStop.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace simtest {

// Well inside the one-second wait for a tunnelled answer: each command is
// still unanswered when the stop comes right after its arrival.
inline constexpr int kLateMs = 450;

// Stops sequences from another thread as soon as the printer has received
// `count` tunnelled commands. printer must outlive this object.
class StopAfterCommands {
public:
    StopAfterCommands(SimulatedPrinter& printer, std::size_t count)
        : thread_([this, &printer, count] {
              seen_ = printer.sim.WaitForRequests("d4", count, 30000).size();
              PrinterLib::StopSequences();
          }) {}
    ~StopAfterCommands() {
        if (thread_.joinable()) thread_.join();
        PrinterLib::ResumeSequences();
    }
    StopAfterCommands(const StopAfterCommands&) = delete;
    StopAfterCommands& operator=(const StopAfterCommands&) = delete;

    // The commands received when the stop came. REQUIRES: Wait has run.
    std::size_t Seen() const { return seen_; }
    void Wait() { thread_.join(); }

private:
    std::size_t seen_ = 0;
    std::thread thread_;
};

// A long operation run against printer, each of its commands answered late
// and the sequences stopped after the second: it ends with Shutdown and
// sends nothing more.
inline void ExpectShutdownAfterTheExchangeInProgress(SimulatedPrinter& printer,
                                                     const std::function<PIOErr()>& run) {
    printer.sim.Fault("d4", "late", kLateMs);
    StopAfterCommands stop(printer, 2);
    EXPECT_EQ(run(), PIOErr::Shutdown);
    stop.Wait();
    EXPECT_EQ(stop.Seen(), 2u);
    EXPECT_EQ(printer.D4Commands().size(), 2u) << "nothing is sent after the stop";
}

}  // namespace simtest
