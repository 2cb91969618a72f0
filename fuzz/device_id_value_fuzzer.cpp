// fuzz-links: printerio
// The device ID comes from the printer: any bytes give a value or
// PrinterReply, and a value never runs past the next ';'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "printerio/PrinterIOFacade.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> deviceId(data, data + size);
    for (const char* key : {"DES:", "RID:"}) {
        zelko::String value(L"untouched");
        const PIOErr rc = printerIO::FindDeviceIdValue(deviceId, key, value);
        if (rc == PIOErr::OK) {
            if (value.Text().find(L';') != std::wstring::npos) std::abort();
        } else if (rc != PIOErr::PrinterReply || value.Text() != L"untouched") {
            std::abort();
        }
    }
    return 0;
}
