// fuzz-links: families_k47
// The settings requests come from the management program: the clock, the
// media feed, the friendly name and the current media are decoded whole
// before anything is sent. Any arguments are either refused (BadArguments)
// or reach the printer exchange, which the harness refuses (Shutdown).
#include <cstddef>
#include <cstdint>

#include "fuzz/StoppedSequence.h"

namespace {

using Setting = PIOErr (PrinterLib::VerrinSequence::*)(printerIO::PrinterIOFacade&,
                                                       const PrinterLib::PrinterInfo&,
                                                       ESCP::EscpCommandSpec&,
                                                       const picojson::object&);

constexpr Setting kSettings[] = {
    &PrinterLib::VerrinSequence::SetTime,
    &PrinterLib::VerrinSequence::SetMediaFeed,
    &PrinterLib::VerrinSequence::SetPrinterFriendlyName,
    &PrinterLib::VerrinSequence::SetCurrentMedia,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::StoppedSequence s;
    picojson::object args;
    if (!fuzzing::ParseObject(data, size, args)) return 0;
    for (const Setting setting : kSettings) {
        const PIOErr rc = ((*s.sequence).*setting)(s.io, s.info, *s.spec, args);
        if (rc != PIOErr::BadArguments && rc != PIOErr::Shutdown) __builtin_trap();
    }
    return 0;
}
