/*
 * Searches for printers and turns what is found into a list for the caller. SearchDevices starts
 * one SearchWorker thread for each accepted device, joins them all, appends the dummy printers
 * read from a text file and hands the list to onResult. The workers share only the result list,
 * which has its own mutex. CheckDevicesOnline uses the same device search but asks the printers
 * one after another and returns just the addresses that answered.
 */
#include "PrinterLib/PrinterSearch.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "PrinterLib/PrinterInfo.h"
#include "PrinterLib/PrinterLibFacade.h"
#include "printerio/PrinterIOFacade.h"
#include "printerio/PrinterVO.h"
#include "support/Logger.h"
#include "support/PrinterKey.h"

namespace PrinterLib {
namespace {

using printerIO::PrinterIOFacade;
using printerIO::PrinterVO;

// The flags a dummy printer is created with: these when its line says "TCP", the USB ones for any
// other text.
constexpr int kDummyLanFlags = 0x15;
constexpr int kDummyUsbFlags = 0x26;

// Every name a printer reports; each maps to itself unless kModelEditions
// names its base model.
const char* const kReportedModelNames[] = {
    "ZELKO VT-D4100 Series",
    "ZELKO VT-K3300 Series",
    "ZELKO VT-K8700 Series",
    "ZELKO VT-K8600 Series",
    "ZELKO VT-K2700 Series",
    "ZELKO VT-K2700H Series FpFy",
    "ZELKO VT-K2700H Series LcLm",
    "ZELKO VT-K2700H Series OrVi",
    "ZELKO VT-K5500 Series",
    "ZELKO VT-K1400 Series",
    "ZELKO VT-K1700 Series",
    "ZELKO VT-K1200 Series",
    "ZELKO VT-K1200H Series",
    "ZELKO VT-K58000 Series",
    "ZELKO VT-K58000H Series FpFy",
    "ZELKO VT-K58000H Series LcLm",
    "ZELKO VT-K58000H Series OrV",
    "ZELKO VT-W71200 Series",
    "ZELKO VT-W52800 Series",
    "ZELKO VT-W52800L Series",
    "ZELKO VT-W93400 Series",
    "ZELKO VT-W93400L Series",
    "ZELKO VT-J6800 Series",
    "ZELKO VT-J6805 Series",
    "ZELKO VT-J8300 Series",
    "ZELKO VT-J8300M Series",
    "ZELKO VT-J8305 Series",
    "ZELKO VT-M6100 Series",
    "ZELKO VT-M6100PS Series",
    "ZELKO VT-M4700 Series",
    "ZELKO VT-M4700PS Series",
    "ZELKO VT-M36500 Series",
    "ZELKO VT-M36500PS Series",
    "ZELKO VT-N6600 Series",
    "ZELKO VT-N6600L Series",
    "ZELKO VT-K1900 Series",
    "ZELKO VT-Y2600 Series",
    "ZELKO VT-Y9900 Series",
    "ZELKO VT-Y8800 Series",
    "ZELKO VT-M7400D Series",
    "ZELKO VT-M7400DPS Series",
    "ZELKO VT-J5200D Series",
    "ZELKO VT-J5200DPS Series",
    "ZELKO VT-M3900 Series",
    "ZELKO VT-M3900PS Series",
    "ZELKO VT-J4900 Series",
    "ZELKO VT-J4900PS Series",
    "ZELKO VT-M3900D Series",
    "ZELKO VT-M3900DPS Series",
    "ZELKO VT-J4900D Series",
    "ZELKO VT-J4900DPS Series",
    "ZELKO VT-J7900D Series",
    "ZELKO VT-J7900DPS Series",
    "ZELKO VT-M7400DL Series",
    "ZELKO VT-M7400DLPS Series",
    "ZELKO VT-J5200DL Series",
    "ZELKO VT-J5200DLPS Series",
    "ZELKO VT-J7900DM Series",
    "ZELKO VT-J7900DMPS Series",
    "ZELKO VT-M7400DM Series",
    "ZELKO VT-M7400DMPS Series",
    "ZELKO VT-J5200DM Series",
    "ZELKO VT-J5200DMPS Series",
    "ZELKO QM-4600",
    "ZELKO QM-4600U",
    "ZELKO QM-27000",
    "ZELKO VT-M47000D Series",
    "ZELKO VT-J1100D SeriesCMYK",
    "ZELKO VT-J1100D SeriesCMYKLcLm",
    "ZELKO VT-J1100DM SeriesCMYK",
    "ZELKO VT-J1100DM SeriesCMYKLcLm",
    "ZELKO VT-J3600D SeriesCMYK",
    "ZELKO VT-J3600D SeriesCMYKLcLm",
    "ZELKO VT-K3800 Series",
    "ZELKO VT-K2600 Series",
    "ZELKO VT-M9600 Series",
    "ZELKO VT-K4700 Series",
    "ZELKO VT-K4700H Series FpFy",
    "ZELKO VT-K4700H Series LcLm",
    "ZELKO VT-K4700H Series OrV",
    "ZELKO VT-M2900 Series",
    "ZELKO VT-M1700 Series",
    "ZELKO VT-D4700 Series",
    "ZELKO VT-W2300 Series",
    "ZELKO VT-H5800 Series",
    "ZELKO VT-W4400 Series",
    "ZELKO QM-64000",
    "ZELKO QM-64000T",
    "ZELKO VT-W5900 Series",
    "ZELKO VT-Y3100 Series",
    "ZELKO VT-K63000 Series",
    "ZELKO VT-H4100 Series",
};

// Left is the reported name, right its base model. No base model stands on the left, so one lookup
// always reaches the final name: "ZELKO VT-M3900PS Series" gives "ZELKO VT-M3900D Series", which
// maps to itself.
const std::pair<const char*, const char*> kModelEditions[] = {
    {"ZELKO VT-M6100PS Series", "ZELKO VT-M6100 Series"},
    {"ZELKO VT-M4700PS Series", "ZELKO VT-M4700 Series"},
    {"ZELKO VT-M36500PS Series", "ZELKO VT-M36500 Series"},
    {"ZELKO VT-M7400DPS Series", "ZELKO VT-M7400D Series"},
    {"ZELKO VT-J5200DPS Series", "ZELKO VT-J5200D Series"},
    {"ZELKO VT-M3900 Series", "ZELKO VT-M3900D Series"},
    {"ZELKO VT-M3900PS Series", "ZELKO VT-M3900D Series"},
    {"ZELKO VT-J4900 Series", "ZELKO VT-J4900D Series"},
    {"ZELKO VT-J4900PS Series", "ZELKO VT-J4900D Series"},
    {"ZELKO VT-M3900DPS Series", "ZELKO VT-M3900D Series"},
    {"ZELKO VT-J4900DPS Series", "ZELKO VT-J4900D Series"},
    {"ZELKO VT-J7900DPS Series", "ZELKO VT-J7900D Series"},
    {"ZELKO VT-M7400DLPS Series", "ZELKO VT-M7400DL Series"},
    {"ZELKO VT-J5200DLPS Series", "ZELKO VT-J5200DL Series"},
    {"ZELKO VT-J7900DMPS Series", "ZELKO VT-J7900DM Series"},
    {"ZELKO VT-M7400DMPS Series", "ZELKO VT-M7400DM Series"},
    {"ZELKO VT-J5200DMPS Series", "ZELKO VT-J5200DM Series"},
};

// Exact comparison, case included; an empty list contains nothing, so callers test for an empty
// filter themselves.
bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The device search with the delivered list taken over.
PIOErr FindDevices(std::vector<PrinterVO>& found, const std::vector<std::string>& ipv4Addresses,
                   const std::vector<std::string>& ipv6Addresses, bool broadcast) {
    // The callback writes through a reference to found, and a later delivery would replace an
    // earlier one. Without a delivery found stays as it was.
    return PrinterIOFacade::SearchDevices(
        [&found](std::vector<PrinterVO>&& list) { found = std::move(list); }, ipv4Addresses,
        ipv6Addresses, broadcast);
}

}  // namespace

std::unordered_map<std::string, std::string> MakeModelAliasTable() {
    std::unordered_map<std::string, std::string> table;
    for (const char* name : kReportedModelNames) table.emplace(name, name);
    // Assignment through the index replaces the self-mapping entered above, where emplace would
    // have left it in place.
    for (const auto& edition : kModelEditions) table[edition.first] = edition.second;
    return table;
}

// Splits at commas, without trimming blanks, and drops what follows the last field. Returns false
// for an empty line or a comment starting with "#", leaving fields untouched.
bool ParseDummyPrinterLine(const std::string& line, DummyPrinterFields& fields) {
    if (line.empty() || line[0] == '#') return false;
    std::size_t start = 0, count = 0;
    while (count < fields.size()) {
        const std::size_t comma = line.find(',', start);
        fields[count++] = line.substr(start, comma == std::string::npos ? comma : comma - start);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // A short line repeats its last value: "A,B,C" gives A, B, C and then C in every further
    // field. The line is not empty, so count is at least 1 here.
    for (std::size_t i = count; i < fields.size(); ++i) fields[i] = fields[count - 1];
    return true;
}

// Appends to out and keeps what is already there. A file that cannot be opened adds nothing, and a
// line that cannot be used is skipped without ending the loop.
void ReadDummyPrinters(std::vector<SearchedPrinterInfo>& out) {
    std::ifstream file(kDummyPrinterFile);
    std::string line;
    while (file && std::getline(file, line)) {
        DummyPrinterFields f;
        if (!ParseDummyPrinterLine(line, f)) continue;
        const zelko::String name(f[0]), model(f[1]), key(f[2]);
        // The key names the printer's data files and semaphores.
        if (name.empty() || !IsSafePrinterKey(key, "ReadDummyPrinters")) {
            ZLOG("dummy printer line skipped: no name or no usable key");
            continue;
        }
        // A line with fewer than eight fields has its last value in f[7] too, so the connection is
        // "TCP" only if that last value is.
        LockedFacade h = PrinterLibFacade::GetOrCreate(
            name, &model, nullptr, f[7] == "TCP" ? kDummyLanFlags : kDummyUsbFlags);
        if (!h) continue;
        // The info object is looked up by key, not by name, so two lines with the same key ask the
        // registry for the same entry.
        boost::shared_ptr<PrinterInfo> info = PrinterInfoRegistry.Get(f[2], f[2]);
        if (!info) continue;
        {
            boost::mutex::scoped_lock lock(h->stateMutex);
            h->info = std::move(info);
        }
        SearchedPrinterInfo entry;
        entry.id = name;
        entry.value = h->GetPrinterInfoValue();
        // The fields of the line are written over the values taken from the handle, so the file
        // wins for each of these.
        entry.value[PrinterInfoValue::Key] = key;
        entry.value[PrinterInfoValue::ModelName] = model;
        entry.value[PrinterInfoValue::IPAddress] = zelko::String(f[4]);
        entry.value[3] = zelko::String(f[5]);
        entry.value[PrinterInfoValue::RegionID] = zelko::String(f[6]);
        entry.value[PrinterInfoValue::FirmVersion] = zelko::String(f[3]);
        entry.connection = name;
        out.push_back(std::move(entry));
    }
}

// Online means that the printer could be locked and answered a status request; what the status
// says is not looked at. A printer that cannot be locked counts as offline, as does any exception.
bool IsPrinterOnline(const zelko::String& id) {
    try {
        PrinterIOFacade io(id);
        if (io.Lock() != PIOErr::OK) return false;
        std::vector<std::uint8_t> status;
        return io.GetStatus(status) == PIOErr::OK;
    } catch (...) {
        return false;
    }
}

// Runs on a thread of its own, so no exception may leave it: one that did would end the process.
// It adds at most one entry to results.
void PrinterLibFacade::SearchWorker(const PrinterVO& vo, bool openAll,
                                    std::vector<SearchedPrinterInfo>& results,
                                    std::mutex& resultsMutex) {
    try {
        LockedFacade h = GetOrCreate(vo.id, &vo.model, nullptr, 0);
        if (!h) return;
        // Becomes true also when the stored firmware version is empty, which forces an open below
        // but no Reset.
        bool refreshed = vo.refresh;
        if (vo.refresh) {
            h->Reset(true);
            h->modelName = vo.model;
        }
        if (vo.connectionType != 0) h->SetFlags(vo.connectionType);
        if (h->info && h->info->GetFirmVersion().empty()) refreshed = true;
        bool opened = false;
        // Read after SetFlags, so that flags delivered by this search already count.
        const bool noAuto = (h->GetFlags() & FlagNoAutoMonitoring) != 0;
        // Only a printer with the no-auto flag, a known firmware version and no refresh request is
        // left unopened, and openAll overrides even that. Its entry is then built from what the
        // handle already holds.
        if (openAll || refreshed || !noAuto) {
            std::unique_ptr<Io> io;
            // The connection lives only in this block and is gone before the entry is filled. A
            // failed open is no error: the entry is still reported, with opened false.
            if (h->OpenPrinterFacade(io) == PIOErr::OK && h->info && io) {
                if (h->sequence && h->commandSpec) {
                    h->sequence->GatherFirmVersion(*io, *h->info, *h->commandSpec);
                }
                // Set even when sequence or commandSpec is missing and no version was gathered.
                opened = true;
            }
        }
        // Tested after the open attempt, not before it. A printer without the flag is reported
        // even if its key is empty.
        if (noAuto && h->GetKey().empty()) return;
        SearchedPrinterInfo entry;
        entry.id = vo.id;
        entry.value = h->GetPrinterInfoValue();
        entry.flags = h->GetFlags();
        entry.opened = opened;
        entry.refreshed = refreshed;
        entry.connection = vo.alias.empty() ? vo.id : vo.alias;
        entry.extras = vo.texts;
        // The address from the search only fills a gap; one the handle already knows is kept.
        if (entry.value[PrinterInfoValue::IPAddress].empty() && !vo.address.empty()) {
            entry.value[PrinterInfoValue::IPAddress] = vo.address;
        }
        // Taken last, so the slow printer traffic above runs in parallel. Entries therefore stand
        // in the order the workers finish, not in the order found.
        std::lock_guard<std::mutex> lock(resultsMutex);
        results.push_back(std::move(entry));
    } catch (...) {
        // The printer is then not reported.
    }
}

PIOErr PrinterLibFacade::SearchDevices(
    std::function<void(std::vector<SearchedPrinterInfo>&&)> onResult,
    const std::vector<std::string>& ipv4Addresses, const std::vector<std::string>& ipv6Addresses,
    const std::vector<std::string>& models,
    const std::map<const zelko::String, SearchedPrinterInfo>&, bool openAll, bool broadcast,
    std::function<bool()> keepGoing) {
    // Set before the search starts, so that the aliases are in place while devices are being
    // found.
    PrinterIOFacade::SetModelNameTable(MakeModelAliasTable());
    std::vector<PrinterVO> found;
    const PIOErr rc = FindDevices(found, ipv4Addresses, ipv6Addresses, broadcast);
    if (!keepGoing) return PIOErr::Shutdown;
    // A failed search is logged but does not end the call: devices delivered anyway are still
    // processed, the dummy printers are added, and rc goes back to the caller at the end.
    if (rc != PIOErr::OK) ZLOG("Search printer error ", PIOErrText(rc));
    PrinterIOFacade::FinishSearch();

    std::mutex resultsMutex;
    std::vector<SearchedPrinterInfo> results;
    results.reserve(found.size());
    std::vector<std::thread> workers;
    for (const PrinterVO& vo : found) {
        if (vo.model.empty()) continue;
        // An empty models list accepts every model, whereas a device without a model was already
        // dropped above.
        if (!models.empty() && !Contains(models, vo.model.ToUtf8())) continue;
        // The thread keeps a reference to an element of found, so found must not change before the
        // join below.
        workers.emplace_back([&vo, openAll, &results, &resultsMutex] {
            SearchWorker(vo, openAll, results, resultsMutex);
        });
    }
    // After the joins no other thread touches results, so the rest works on it without the mutex.
    for (std::thread& t : workers) t.join();
    ReadDummyPrinters(results);
    if (onResult) onResult(std::move(results));
    return rc;
}

// Returns the found addresses that match a given one exactly as text and whose printer answers.
// Two devices with the same address give it twice.
std::vector<std::string> PrinterLibFacade::CheckDevicesOnline(
    const std::vector<std::string>& ipv4Addresses, const std::vector<std::string>& ipv6Addresses,
    const std::vector<std::string>& models) {
    std::vector<PrinterVO> found;
    const PIOErr rc = FindDevices(found, ipv4Addresses, ipv6Addresses, false);
    std::vector<std::string> online;
    // Unlike SearchDevices, a failed search ends here with an empty list, which the caller cannot
    // tell from no printer being online.
    if (rc != PIOErr::OK) {
        ZLOG("Search printer error ", PIOErrText(rc));
        return online;
    }
    for (const PrinterVO& vo : found) {
        const std::string model = vo.model.ToUtf8();
        // A device without a model passes only when no models are asked for.
        if (!models.empty() && (model.empty() || !Contains(models, model))) continue;
        const std::string address = vo.address.ToUtf8();
        if (address.empty()) continue;
        // The address test comes first, so that printers nobody asked about are not contacted.
        if ((Contains(ipv4Addresses, address) || Contains(ipv6Addresses, address)) &&
            IsPrinterOnline(vo.id)) {
            online.push_back(address);
        }
    }
    return online;
}

}  // namespace PrinterLib
