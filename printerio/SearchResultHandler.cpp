/*
 * Turns the records that a printer search delivers into a list of PrinterVO and into rows of the
 * printers table. The call operator is the entry: it adds each record to found_, compares its
 * model with the model directories and lets Store write the supported ones in one transaction. A
 * null record marks the end and clears searching_, which the waiting thread polls through
 * Searching. Only searching_ is guarded by mutex_; found_ is filled without it and is to be read
 * after Searching has returned false.
 */
#include "printerio/SearchResultHandler.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "db/PrinterTable.h"
#include "support/Logger.h"
#include "support/MakerName.h"
#include "support/ScopedFinally.h"

namespace printerIO {

namespace {

constexpr char kCommonDirectory[] = "Common";

// interface_type values of the printers table.
constexpr int kTableLan = 0;
constexpr int kTableUsb = 1;
constexpr int kTableUsbWithoutVendorInterface = 2;

// The handlers' log lines name the function as the search's callers know it.
void HandlerLog(int line, const std::string& message) {
    zelko::Logger::GetInstance().Write("operator()", line, message);
}

std::string CurrentDirectory() {
    char path[PATH_MAX];
    // When the directory cannot be had, "." keeps later paths relative to whatever directory is
    // current at the time of use.
    return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

// Taken before main, while the directory is still the one the process
// started in.
const std::string initialDirectory = CurrentDirectory();

// Built on the first found printer and kept; a directory that could not be
// read is tried again on the next one.
struct SupportedModels {
    std::mutex mutex;
    bool built = false;
    std::vector<std::string> models;
};

// One list for the whole process, never deleted, so a late callback can still use it at exit.
SupportedModels& Supported() {
    static SupportedModels* models = new SupportedModels();
    return *models;
}

// After the first successful read modelDirectory is no longer looked at, and model directories
// added later go unnoticed until the process restarts. While no read has succeeded the list stays
// empty, so no model counts as supported.
bool IsSupported(const std::string& modelDirectory, const std::string& model) {
    SupportedModels& s = Supported();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.built) {
        s.built = ReadSupportedModels(modelDirectory, s.models);
        if (!s.built) HandlerLog(__LINE__, MakeString("Error: Cannot read ", modelDirectory));
    }
    return std::find(s.models.begin(), s.models.end(), model) != s.models.end();
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // compare cuts the range to the length of text, so a text shorter than prefix is simply
    // unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

int TableInterfaceType(const _tagPIF_PRINTER_& record) {
    if (!PifInterface::IsUsb(record.interfaceType)) return kTableLan;
    return record.noVendorInterface != 0 ? kTableUsbWithoutVendorInterface : kTableUsb;
}

struct FoundTexts {
    std::string id;
    std::string model;
    std::string address;
    // Has no default; both branches of MakeTexts must set it.
    std::int32_t connectionType;
};

FoundTexts MakeTexts(const _tagPIF_PRINTER_& r) {
    const std::string manufacturer = GetPifText(r.manufacturer);
    const std::string product = GetPifText(r.model);
    FoundTexts t;
    if (PifInterface::IsUsb(r.interfaceType)) {
        const std::string serial = GetPifText(r.serialNumber);
        // A USB product text may already start with the maker's name, which must not appear twice,
        // because IsSupported compares the whole text. Otherwise manufacturer "M" and product "P
        // 10" give "M P 10".
        t.model = StartsWith(product, MakerPrefix()) ? product : manufacturer + " " + product;
        // The serial number keeps two USB printers of one model apart in the table, which is keyed
        // by this text.
        t.id = t.model + " " + serial;
        t.connectionType =
            r.noVendorInterface != 0 ? PrinterVO::kUsbWithoutVendorInterface : PrinterVO::kUsb;
    } else {
        t.address = GetPifText(r.address);
        t.model = manufacturer + " " + product;
        // The address is part of the name, so a LAN printer found at a new address gets a new row.
        t.id = t.model + " " + t.address;
        t.connectionType = PrinterVO::kLan;
    }
    return t;
}

}  // namespace

// Reads a namespace-scope object of this unit, so it must not be called from another unit's static
// initialisation.
std::string DefaultModelDirectory() { return initialDirectory + "/Model"; }

bool ReadSupportedModels(const std::string& modelDirectory, std::vector<std::string>& models) {
    DIR* dir = ::opendir(modelDirectory.c_str());
    if (dir == nullptr) return false;
    // Cleared only once the directory is open; on failure the caller's list stays as it was.
    models.clear();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == kCommonDirectory) continue;
        struct stat st {};
        const std::string path = modelDirectory + "/" + name;
        // stat follows links, so a link to a directory counts as a model; plain files and
        // unreadable entries are passed over.
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::string model = name;
        // Directory "AB_12" stands for model "AB 12"; with the maker prefix in front it must equal
        // the text MakeTexts builds, character by character.
        std::replace(model.begin(), model.end(), '_', ' ');
        models.push_back(MakerPrefix() + model);
    }
    ::closedir(dir);
    return true;
}

PrinterVO MakeFoundPrinter(const _tagPIF_PRINTER_& record) {
    const FoundTexts t = MakeTexts(record);
    PrinterVO vo;
    vo.id = zelko::String(t.id);
    vo.model = zelko::String(t.model);
    vo.connectionType = t.connectionType;
    vo.address = zelko::String(t.address);
    return vo;
}

// Only logs. It leaves searching_ alone, so an error does not end the wait; the null record does.
int LogSearchError(PIF_ERR code) {
    HandlerLog(__LINE__, MakeString("Error: Printer search error : ", static_cast<int>(code)));
    return 1;
}

SearchResultHandler::SearchResultHandler(std::string modelDirectory)
    : modelDirectory_(std::move(modelDirectory)) {}

bool SearchResultHandler::Searching() const {
    // The lock also makes the found_ entries that the ending thread added earlier visible to a
    // caller that reads false.
    std::lock_guard<std::mutex> lock(mutex_);
    return searching_;
}

int SearchResultHandler::operator()(const _tagPIF_PRINTER_* record) {
    if (record == nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        searching_ = false;
        return 0;
    }
    const FoundTexts t = MakeTexts(*record);
    // Added before the model check and the database work, so unsupported printers and those whose
    // storing fails are reported too.
    found_.push_back(MakeFoundPrinter(*record));
    if (!IsSupported(modelDirectory_, t.model)) return 1;  // reported, not stored
    return Store(*record, t.id, t.model);
}

int SearchResultHandler::Store(const _tagPIF_PRINTER_& record, const std::string& id,
                               const std::string& model) {
    VerrinDB::PrinterTable table;
    if (!table.BeginWrite()) {
        HandlerLog(__LINE__, MakeString("Error: Cannot open Database ", table.Path()));
        return 0;
    }
    // Stays false on every early return and on an exception, so the transaction is then rolled
    // back. The guard is declared after table and therefore runs while table still exists.
    bool lastStepOk = false;
    zelko::scoped_finally end([&] {
        if (lastStepOk) {
            table.Commit();
        } else {
            table.Rollback();
        }
    });
    std::vector<std::string> names;
    if (!table.GetNames(&names)) {
        HandlerLog(__LINE__, "Error: Cannot read Database");
        return 0;
    }
    const std::string identity = GetPifText(record.identity);
    const int interfaceType = TableInterfaceType(record);
    const bool known = std::find(names.begin(), names.end(), id) != names.end();
    VerrinDB::PrinterRecord row;  // the stored row, or a new one
    row.name = id;
    if (known) {
        if (!table.Get(id, &row)) {
            HandlerLog(__LINE__, "Error: Cannot read Database");
            return 0;
        }
        _tagPIF_PRINTER_ storedRecord;
        // The stored address exists only inside the option bytes, so they are decoded for the
        // comparison.
        PifPrinterFromBytes(row.option.data(), row.option.size(), storedRecord);
        // Empty found texts do not count as a change. A USB printer stored with type 1 and now
        // found without vendor interface gives 2 and is written again; a difference in other
        // record fields alone is not.
        const bool changed = (!identity.empty() && identity != row.printer_id) ||
                             (!model.empty() && model != row.model) ||
                             interfaceType != row.interface_type ||
                             GetPifText(storedRecord.address) != GetPifText(record.address);
        if (!changed) {
            lastStepOk = true;
            return 1;
        }
    }
    // The found fields over the stored row, which is updated in place as the
    // agent's own write does it: the media ID and the management program's
    // columns stay. An empty identity or model keeps the stored one.
    if (!identity.empty()) row.printer_id = identity;
    if (!model.empty()) row.model = model;
    row.interface_type = interfaceType;
    // Unlike identity and model, the connection record is replaced as a whole, so nothing of the
    // old one survives.
    row.option = PifPrinterToBytes(record);
    if (!(known ? table.Update(row) : table.Insert(row))) {
        HandlerLog(__LINE__, "Error: Cannot write Database");
        return 0;
    }
    lastStepOk = true;
    return 1;
}

}  // namespace printerIO
