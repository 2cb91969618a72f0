// The communication library's LAN side as a command, for the end-to-end
// tests against the printer simulator inside a namespace:
//
//   pelok_lan_driver search FLAGS TIME_MS BROADCAST(0|1) [IPV4_LIST]
//       one JSON line per printer found, then {"end": true}
//   pelok_lan_driver status ADDRESS IDENTITY
//       opens the LAN printer and reads its status: {"result", "size",
//       "status" (hex), "address" (where the handle reaches it now)}
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "printerio/pelok/PIF.h"

namespace {

std::mutex outputMutex;

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// The texts here are ASCII from the simulator; quotes and backslashes are
// escaped all the same.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
    }
    return out + "\"";
}

int Search(int argc, char** argv) {
    if (argc < 5) return 2;
    PIF_Initialize();
    _tagPIF_SEARCH_INFO_ request;
    request.flags = std::atoi(argv[2]);
    request.searchTimeMs = std::atoi(argv[3]);
    request.broadcast = std::strcmp(argv[4], "1") == 0;
    request.ipv4Addresses = argc > 5 ? argv[5] : nullptr;
    std::mutex endMutex;
    std::condition_variable endSeen;
    bool ended = false;
    request.resultCallback = [&](const _tagPIF_PRINTER_* p) {
        std::lock_guard<std::mutex> lock(outputMutex);
        if (p == nullptr) {
            std::printf("{\"end\": true}\n");
            std::fflush(stdout);
            std::lock_guard<std::mutex> endLock(endMutex);
            ended = true;
            endSeen.notify_all();
            return 0;
        }
        std::printf(
            "{\"kind\": %d, \"interfaceType\": %d, \"manufacturer\": %s, \"model\": %s, "
            "\"address\": %s, \"mac\": %s, \"identity\": %s}\n",
            p->kind, p->interfaceType, Quoted(GetPifText(p->manufacturer)).c_str(),
            Quoted(GetPifText(p->model)).c_str(), Quoted(GetPifText(p->address)).c_str(),
            Quoted(GetPifText(p->macAddress)).c_str(), Quoted(GetPifText(p->identity)).c_str());
        std::fflush(stdout);
        return PifSearchAnswer::kGoOn;
    };
    request.errorCallback = [](PIF_ERR e) {
        std::lock_guard<std::mutex> lock(outputMutex);
        std::printf("{\"error\": %d}\n", static_cast<int>(e));
        std::fflush(stdout);
        return PifSearchAnswer::kGoOn;
    };
    if (PIF_Search(&request) != PIF_OK) return 1;
    {
        // Terminating would stop the search: wait for its end first.
        std::unique_lock<std::mutex> endLock(endMutex);
        endSeen.wait(endLock, [&] { return ended; });
    }
    PIF_Terminate();
    return 0;
}

int Status(int argc, char** argv) {
    if (argc < 4) return 2;
    PIF_Initialize();
    _tagPIF_PRINTER_ record;
    record.kind = _tagPIF_PRINTER_::kLibraryKind;
    record.interfaceType = PifInterface::kIpv4;
    SetPifText(record.manufacturer, "ZELKO");
    SetPifText(record.model, "VT-K4700 Series");
    SetPifText(record.address, argv[2]);
    SetPifText(record.identity, argv[3]);
    CommonCommunication* handle = PIF_Open(&record);
    if (handle == nullptr) return 1;
    std::vector<std::uint8_t> buffer(1024);
    std::int32_t size = 1024;
    const PIF_ERR result = PIF_GetStatus(handle, &size, buffer.data());
    std::printf("{\"result\": %d, \"size\": %d, \"status\": \"%s\", \"address\": %s}\n",
                static_cast<int>(result), size,
                result == PIF_OK ? Hex(buffer.data(), static_cast<std::size_t>(size)).c_str() : "",
                Quoted(handle->GetDeviceInfo().address).c_str());
    PIF_Terminate();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "search") == 0) return Search(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "status") == 0) return Status(argc, argv);
    std::fprintf(stderr, "usage: pelok_lan_driver search|status ...\n");
    return 2;
}
