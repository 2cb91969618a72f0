// fuzz-links: PrinterLib families_k47
// Dummy-printer lines come from a file anyone with access to the working
// directory can edit: every line parses into eight fields without reading
// past its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PrinterLib/PrinterSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    PrinterLib::DummyPrinterFields fields;
    if (PrinterLib::ParseDummyPrinterLine(line, fields)) {
        // No field is longer than the line it was taken from.
        for (const std::string& f : fields) {
            if (f.size() > line.size()) __builtin_trap();
        }
    }
    return 0;
}
