#pragma once

namespace PrinterLib {

// The process-wide request that printer sequences end, asked at shutdown so
// that a runner busy with a slow printer ends after the exchange in progress
// (each bounded by its time-out) instead of after the whole operation.
// Once asked, every later exchange of a sequence (SequenceExchange.h) and
// every printer open returns PIOErr::Shutdown without sending, and the
// operations that go on after a failed exchange stop there too. Any thread
// may ask or look.
void StopSequences();
// Lets sequences exchange again (a test that goes on after a stop).
void ResumeSequences();
bool SequencesStopped();

}  // namespace PrinterLib
