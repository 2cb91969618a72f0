/*
 * Carries out the operations on one printer by passing them to the IPrinterLibrary made in the
 * constructor, and keeps the printer's I/O mutex around a session. LockWith gets that mutex from
 * the registry by the name in the library's context; Unlock closes the connection and then lets
 * the mutex go. The operations in between do not check that the lock is held, so the caller must
 * have called Lock or TryLock first. The live and the stored device ID are both searched by
 * FindDeviceIdValue.
 */
#include "printerio/PrinterIOFacade.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "printerio/IPrinterLibrary.h"
#include "printerio/ISearchPrinter.h"
#include "printerio/PrinterMutexRegistry.h"

namespace printerIO {

namespace {

// The colon belongs to the key, so the value starts right after the match and the bare letters
// inside another value do not match.
constexpr char kDescriptionKey[] = "DES:";
constexpr char kRegionKey[] = "RID:";

std::unordered_map<std::string, std::string>& ModelNames() {
    // Allocated once and never deleted, so the table stays usable while static objects are
    // destroyed at exit.
    static auto* table = [] {
        auto* t = new std::unordered_map<std::string, std::string>();
        t->max_load_factor(1.0f);
        return t;
    }();
    return *table;
}

PIOErr DeviceIdValue(IPrinterLibrary& library, const char* key, zelko::String& value) {
    std::vector<std::uint8_t> deviceId;
    const PIOErr rc = library.GetDeviceID(deviceId);
    // A failed transfer returns its own code before value is touched.
    if (rc != PIOErr::OK) return rc;
    return FindDeviceIdValue(deviceId, key, value);
}

}  // namespace

// In "MDL:AB;DES:AB 12;" the key "DES:" is found at index 7, so first is 11, last is the ';' at 16
// and the value is "AB 12".
PIOErr FindDeviceIdValue(const std::vector<std::uint8_t>& deviceId, const char* key,
                         zelko::String& value) {
    const std::size_t keyLength = std::strlen(key);
    const auto found = std::search(deviceId.begin(), deviceId.end(), key, key + keyLength);
    if (found == deviceId.end()) return PIOErr::PrinterReply;
    const auto first = found + static_cast<std::ptrdiff_t>(keyLength);
    // A key at the very end counts as absent, whereas "DES:;" passes and gives OK with an empty
    // text.
    if (first == deviceId.end()) return PIOErr::PrinterReply;
    const auto last = std::find(first, deviceId.end(), ';');
    value.Assign(std::string(first, last));
    return PIOErr::OK;
}

PrinterIOFacade::PrinterIOFacade(const zelko::String& printerName)
    : library_(new IPrinterLibrary(printerName)) {}

// An exception leaving a destructor would end the process, hence the catch. The members go in
// reverse order: library_ is freed first, and lock_ then still releases the mutex if Unlock threw
// before reaching it.
PrinterIOFacade::~PrinterIOFacade() {
    try {
        Unlock();
    } catch (...) {
    }
}

PIOErr PrinterIOFacade::Lock() { return LockWith(true); }

PIOErr PrinterIOFacade::TryLock() { return LockWith(false); }

PIOErr PrinterIOFacade::LockWith(bool wait) {
    if (!lock_.owns_lock()) {
        // Unlock leaves lock_ tied to its mutex, so a second Lock on the same facade skips the
        // registry.
        if (lock_.mutex() == nullptr) {
            PrinterLibraryContext* context = library_->GetContext();
            const boost::shared_ptr<boost::mutex> mutex = PrinterMutexRegistry::Instance().Get(
                context != nullptr ? context->name : zelko::String());
            // The registry keeps every mutex for the life of the process, so
            // a plain pointer is enough here.
            if (mutex) lock_ = boost::unique_lock<boost::mutex>(*mutex, boost::defer_lock);
        }
        // Both throw boost::lock_error when the registry gave no mutex.
        if (wait) {
            lock_.lock();
        } else if (!lock_.try_lock()) {
            // Forgets the mutex as well, so the next attempt asks the registry again.
            lock_ = boost::unique_lock<boost::mutex>();
            return PIOErr::PrinterBusy;
        }
    }
    return library_->CheckReady();
}

// The connection is closed first, so that no other facade of this printer can get the mutex while
// it is still open. Close runs even when the mutex is not held.
void PrinterIOFacade::Unlock() {
    library_->Close();
    if (lock_.owns_lock()) lock_.unlock();
}

PIOErr PrinterIOFacade::SendReceive(const EscpCommand& request, EscpCommand& reply) {
    return library_->Send(request, &reply);
}

PIOErr PrinterIOFacade::Send(const EscpCommand& request, bool) { return library_->Send(request); }

PIOErr PrinterIOFacade::SendReceiveAll(const std::vector<EscpCommand>& requests,
                                       std::vector<EscpCommand>& replies) {
    return library_->SendReceiveAll(requests, replies);
}

PIOErr PrinterIOFacade::SendSnmp(const EscpCommand& request, EscpCommand* reply) {
    return library_->SendSnmp(request, reply);
}

PIOErr PrinterIOFacade::GetStatus(EscpCommand& status) { return library_->GetStatus(status); }

// Lends the caller's buffer to the record and takes it back without copying. The second swap runs
// on failure too; without it the caller would lose the old bytes.
PIOErr PrinterIOFacade::GetStatus(std::vector<std::uint8_t>& status) {
    EscpCommand record;
    record.bytes.swap(status);
    const PIOErr rc = library_->GetStatus(record);
    record.bytes.swap(status);
    return rc;
}

PIOErr PrinterIOFacade::GetIPAddressString(zelko::String& address) {
    return library_->GetIPAddressString(address);
}

PIOErr PrinterIOFacade::GetDeviceIDString(zelko::String& description) {
    return DeviceIdValue(*library_, kDescriptionKey, description);
}

PIOErr PrinterIOFacade::GetDeviceRegionString(zelko::String& region) {
    return DeviceIdValue(*library_, kRegionKey, region);
}

bool PrinterIOFacade::IsPrinterBusy() { return library_->IsPrinterBusy(); }

PIOErr PrinterIOFacade::GetLocalMac(std::vector<std::uint8_t>& address) {
    return library_->GetLocalMac(address);
}

PIOErr PrinterIOFacade::SendFile(const zelko::String& path) {
    try {
        const std::string file = path.ToUtf8();
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return PIOErr::NoFile;
        if (st.st_size == 0) return PIOErr::NoFile;
        // Checked before reading, so that an oversized file is never loaded into memory; exactly
        // 2147483647 bytes still pass.
        if (st.st_size > std::numeric_limits<std::int32_t>::max()) return PIOErr::TooLarge;
        std::ifstream in(file, std::ios::binary);
        if (!in) return PIOErr::NoFile;
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        return library_->SendData(bytes);
    } catch (...) {
        // Whatever is thrown above ends here, so running out of memory while reading also shows as
        // NoFile.
        return PIOErr::NoFile;
    }
}

PIOErr PrinterIOFacade::ReservedOperation() { return library_->ReservedOperation(); }

PIOErr PrinterIOFacade::GetStoredIPAddressString(const zelko::String& printerName,
                                                 zelko::String& address) {
    return IPrinterLibrary::GetIPAddressStringInternal(printerName, address);
}

PIOErr PrinterIOFacade::GetStoredDeviceIDString(const zelko::String&, zelko::String& description) {
    std::vector<std::uint8_t> stored;
    const PIOErr rc = IPrinterLibrary::GetStoredDeviceID(stored);
    if (rc != PIOErr::OK) return rc;
    // The library answers OK without bytes, so the search finds no key; that is where PrinterReply
    // comes from.
    return FindDeviceIdValue(stored, kDescriptionKey, description);
}

void PrinterIOFacade::SetModelNameTable(std::unordered_map<std::string, std::string>&& table) {
    ModelNames() = std::move(table);
}

PIOErr PrinterIOFacade::Initialize() { return PIOErr::OK; }

void PrinterIOFacade::Terminate() { IPrinterLibrary::Terminate(); }

PIOErr PrinterIOFacade::ReservedSearchOperation() { return PIOErr::NotImplemented; }

PIOErr PrinterIOFacade::SearchDevices(const std::function<void(std::vector<PrinterVO>&&)>& onFound,
                                      const std::vector<std::string>& ipv4Addresses,
                                      const std::vector<std::string>& ipv6Addresses,
                                      bool broadcast) {
    return ISearchPrinter::Search(onFound, ipv4Addresses, ipv6Addresses, broadcast);
}

void PrinterIOFacade::FinishSearch() {}

}  // namespace printerIO
