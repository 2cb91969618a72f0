#include "printerio/ISearchPrinter.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "db/PrinterTable.h"
#include "printerio/SearchResultHandler.h"
#include "printerio/pelok/PIF.h"
#include "printerio/pelok/PIF_SEARCH_INFO.h"

namespace printerIO {

namespace {

constexpr std::int32_t kSearchTimeMs = 5000;
constexpr std::int32_t kSearchInterfaces =
    PifInterface::kUsb | PifInterface::kIpv4 | PifInterface::kIpv6;
constexpr auto kWaitStep = std::chrono::milliseconds(300);
// The library releases a finished search's callbacks just after its last
// call; a search that follows at once may find it not yet free.
constexpr auto kStartRetryStep = std::chrono::milliseconds(100);
constexpr int kStartRetries = 20;

std::mutex& SearchMutex() {
    static std::mutex mutex;
    return mutex;
}

void AppendAddresses(const std::vector<std::string>& addresses, std::string& text) {
    for (const std::string& address : addresses) text += address + " ";
}

// Every address the printers table holds, each followed by one space; what
// could be read before the first unreadable row.
std::string StoredAddresses() {
    VerrinDB::PrinterTable table;
    std::vector<std::string> names;
    std::string text;
    if (!table.GetNames(&names)) return text;
    for (const std::string& name : names) {
        VerrinDB::PrinterRecord row;
        if (!table.Get(name, &row)) break;
        _tagPIF_PRINTER_ record;
        PifPrinterFromBytes(row.option.data(), row.option.size(), record);
        const std::string address = GetPifText(record.address);
        if (!address.empty()) text += address + " ";
    }
    return text;
}

// What one search shares with the library's threads. Held by the callbacks
// too, so it outlives every call they make.
struct SearchState {
    explicit SearchState(std::string modelDirectory) : handler(std::move(modelDirectory)) {}
    SearchResultHandler handler;
    std::string ipv4Addresses;  // read by the library until the end-of-search call
    std::string ipv6Addresses;
};

PIF_ERR StartSearch(const _tagPIF_SEARCH_INFO_& request) {
    PIF_ERR rc = PIF_Search(&request);
    for (int i = 0; rc == PIF_ERR_SEARCH && i < kStartRetries; ++i) {
        std::this_thread::sleep_for(kStartRetryStep);
        rc = PIF_Search(&request);
    }
    return rc;
}

}  // namespace

PIOErr ISearchPrinter::Search(const std::function<void(std::vector<PrinterVO>&&)>& onFound,
                              const std::vector<std::string>& ipv4Addresses,
                              const std::vector<std::string>& ipv6Addresses,
                              bool /*broadcast*/) {
    if (!onFound) return PIOErr::BadArguments;
    std::lock_guard<std::mutex> lock(SearchMutex());
    PIF_Initialize();

    auto state = std::make_shared<SearchState>(DefaultModelDirectory());
    AppendAddresses(ipv4Addresses, state->ipv4Addresses);
    AppendAddresses(ipv6Addresses, state->ipv6Addresses);
    const std::string stored = StoredAddresses();
    state->ipv4Addresses += stored;
    state->ipv6Addresses += stored;

    _tagPIF_SEARCH_INFO_ request;
    request.resultCallback = [state](const _tagPIF_PRINTER_* record) {
        return state->handler(record);
    };
    request.errorCallback = [](PIF_ERR code) { return LogSearchError(code); };
    request.searchTimeMs = kSearchTimeMs;
    request.flags = kSearchInterfaces;
    request.ipv4Addresses = state->ipv4Addresses.empty() ? nullptr : state->ipv4Addresses.c_str();
    request.ipv6Addresses = state->ipv6Addresses.empty() ? nullptr : state->ipv6Addresses.c_str();
    // Only the listed and the stored addresses are asked, never the whole
    // link.
    request.broadcast = false;
    if (StartSearch(request) != PIF_OK) return PIOErr::Fatal;

    while (state->handler.Searching()) std::this_thread::sleep_for(kWaitStep);
    onFound(std::move(state->handler.Found()));
    return PIOErr::OK;
}

}  // namespace printerIO
