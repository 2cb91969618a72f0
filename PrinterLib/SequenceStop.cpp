#include "PrinterLib/SequenceStop.h"

#include <atomic>

namespace PrinterLib {

namespace {

// A plain flag: an exchange that starts just before the stop is still
// bounded by its time-out, so no ordering with other data is needed.
std::atomic<bool> Stopped{false};

}  // namespace

void StopSequences() { Stopped.store(true, std::memory_order_relaxed); }

void ResumeSequences() { Stopped.store(false, std::memory_order_relaxed); }

bool SequencesStopped() { return Stopped.load(std::memory_order_relaxed); }

}  // namespace PrinterLib
