// bench-links: printerio_pelok pthread
// Repeated opens of one LAN record through the communication library, as
// every GetStatus of a printer does: a record that cannot be opened (no
// address, no identity) against, in the same run, a record that opens (the
// bare baseline: one handle, reused). Reports the handles listed, the heap
// grown and the time per open of each, and their ratios. Nothing is sent.
//
//   pelok_open_bench [opens]
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "printerio/pelok/PIF_PRINTER.h"
#include "printerio/pelok/Pelok.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    std::size_t handles = 0;
    long heapBytes = 0;  // grown over the opens
    double secondsPerOpen = 0;
};

_tagPIF_PRINTER_ LanRecord(const char* address) {
    _tagPIF_PRINTER_ r;
    r.kind = _tagPIF_PRINTER_::kLibraryKind;
    r.interfaceType = PifInterface::kIpv4;
    SetPifText(r.manufacturer, "ZELKO");
    SetPifText(r.model, "VT-K4700 Series");
    SetPifText(r.address, address);
    return r;
}

long HeapInUse() { return static_cast<long>(::mallinfo2().uordblks); }

Figures Measure(const _tagPIF_PRINTER_& record, int opens) {
    Pelok library;
    library.Open(&record);  // the first handle, and its socket, before the count
    const long before = HeapInUse();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < opens; ++i) library.Open(&record);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Figures f;
    f.heapBytes = HeapInUse() - before;
    f.handles = library.HandleCount();
    f.secondsPerOpen = seconds / opens;
    return f;
}

void Print(const char* name, const Figures& f) {
    std::printf("%-22s handles %6zu  heap grown %10ld bytes  %8.3f us per open\n", name, f.handles,
                f.heapBytes, f.secondsPerOpen * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    const int opens = argc > 1 ? std::atoi(argv[1]) : 3000;
    if (opens <= 0) {
        std::fprintf(stderr, "usage: pelok_open_bench [opens]\n");
        return 2;
    }
    const Figures bare = Measure(LanRecord("127.0.0.1"), opens);
    const Figures failing = Measure(LanRecord(""), opens);
    std::printf("opens: %d\n", opens);
    Print("bare (record opens)", bare);
    Print("record that fails", failing);
    std::printf("ratio failing/bare: handles %.2f, time per open %.2f\n",
                static_cast<double>(failing.handles) / static_cast<double>(bare.handles),
                failing.secondsPerOpen / bare.secondsPerOpen);
    std::printf("heap grown per open, failing: %.1f bytes\n",
                static_cast<double>(failing.heapBytes) / opens);
    return 0;
}
