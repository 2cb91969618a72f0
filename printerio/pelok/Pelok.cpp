/*
 * Keeps the list of printer handles and runs device searches on a background thread. A search
 * starts sub-search threads for the interfaces asked for, passes their finds to the caller's
 * result callback, and ends with a null call once they have all finished. A set result callback
 * marks a running search, so the callbacks are stored before the thread starts and cleared last.
 * Handles stay in the list after Close and are destroyed with the object.
 */
#include "printerio/pelok/Pelok.h"

#include <chrono>
#include <cstdint>

#include "printerio/pelok/LANCommunication.h"
#include "printerio/pelok/PelokLog.h"
#include "printerio/pelok/USBCommunication.h"

namespace {

std::mutex& SearchMutex() {
    static std::mutex* mutex = new std::mutex;  // process-wide; outlives every library object
    return *mutex;
}

unsigned long Address(const void* p) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p));
}

bool SameUsbKey(const PelokDeviceInfo& handle, const PelokDeviceInfo& record) {
    return handle.vendorId == record.vendorId && handle.productId == record.productId &&
           handle.serialNumber == record.serialNumber;
}

// The address is not part of the key: a printer that moved gets its handle
// back, with the new address.
bool SameLanKey(const PelokDeviceInfo& handle, const PelokDeviceInfo& record) {
    return handle.manufacturer == record.manufacturer && handle.model == record.model &&
           handle.identity == record.identity;
}

}  // namespace

Pelok::Pelok() { PELOK_LOG("----- Pelok Start -----"); }

Pelok::~Pelok() {
    PELOK_LOG("----- Pelok End -----");
    // The stop flag is only a request, so this polls until the search thread has cleared its
    // callbacks. The sleep happens without the search mutex, which that thread needs in order to
    // finish.
    while (Searching()) {
        goOn_.store(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The callbacks may be cleared just before the thread function returns, so the join covers the
    // remainder; destroying a std::thread that is still joinable would end the program.
    if (searchThread_.joinable()) searchThread_.join();
    std::lock_guard<std::mutex> lock(handlesMutex_);
    for (auto& handle : handles_) handle->Close();
    handles_.clear();
}

bool Pelok::Searching() {
    std::lock_guard<std::mutex> lock(SearchMutex());
    return static_cast<bool>(resultCallback_);
}

CommonCommunication* Pelok::Open(const _tagPIF_PRINTER_* record) {
    PELOK_LOG("----- Open Start %lx -----", Address(record));
    if (record == nullptr) return nullptr;
    // USB wins when a record carries several bits: an interfaceType of 3 is handled as USB.
    const bool usb = PifInterface::IsUsb(record->interfaceType);
    // A record naming no interface (all zero: no stored record) is no
    // printer to reach.
    if (!usb && !PifInterface::IsLan(record->interfaceType)) return nullptr;
    const PelokDeviceInfo key = PelokDeviceInfo::FromRecord(*record);
    CommonCommunication* handle = nullptr;
    {
        // Lookup and insertion share one lock, so two threads opening the same new printer cannot
        // change the list at the same time. The handles are held by unique_ptr, so pointers given
        // out stay valid when the vector grows.
        std::lock_guard<std::mutex> lock(handlesMutex_);
        for (const auto& h : handles_) {
            if (usb ? SameUsbKey(h->GetDeviceInfo(), key) : SameLanKey(h->GetDeviceInfo(), key)) {
                handle = h.get();
                break;
            }
        }
        if (handle == nullptr) {
            if (usb) {
                handles_.push_back(std::make_unique<USBCommunication>());
            } else {
                handles_.push_back(std::make_unique<LANCommunication>());
            }
            handle = handles_.back().get();
        }
    }
    // Opening happens after the list lock is released, so a slow connection does not hold up
    // access to other handles.
    return handle->Open(record);
}

std::size_t Pelok::HandleCount() {
    std::lock_guard<std::mutex> lock(handlesMutex_);
    return handles_.size();
}

void Pelok::Close(CommonCommunication* handle) {
    PELOK_LOG("----- Close Start %lx -----", Address(handle));
    if (handle != nullptr) handle->Close();
}

PIF_ERR Pelok::Send(CommonCommunication* handle, PelokSendRecord* record) {
    PELOK_LOG("----- Send Start %lx -----", Address(handle));
    // Arguments are checked before the handle, so a null handle with a null record gives
    // PIF_ERR_PARAMETER.
    if (record == nullptr || record->data == nullptr) return PIF_ERR_PARAMETER;
    if (record->mode == PelokSendMode::kD4 && record->reply == nullptr) return PIF_ERR_PARAMETER;
    if (handle == nullptr) return PIF_ERR_NOT_OPEN;
    return handle->Send(record);
}

PIF_ERR Pelok::GetStatus(CommonCommunication* handle, std::int32_t* size, void* buffer) {
    PELOK_LOG("----- Send Start %lx reply_size=>%d reply=>%lx-----", Address(handle),
              size != nullptr ? *size : 0, Address(buffer));
    if (handle == nullptr) return PIF_ERR_NOT_OPEN;
    return handle->GetStatus(size, buffer);
}

PIF_ERR Pelok::Search(const _tagPIF_SEARCH_INFO_* request) {
    PELOK_LOG("----- Search Start %lx -----", Address(request));
    std::lock_guard<std::mutex> lock(SearchMutex());
    // This check comes first, so during a search even a null request gets PIF_ERR_SEARCH.
    if (resultCallback_) return PIF_ERR_SEARCH;
    if (request == nullptr || !request->resultCallback) return PIF_ERR_PARAMETER;
    // The previous search has cleared its callbacks as its last step.
    if (searchThread_.joinable()) searchThread_.join();
    resultCallback_ = request->resultCallback;
    errorCallback_ = request->errorCallback;
    // The flag must be 1 before the thread starts; it is 0 initially and after a stop, and the
    // sub-searches would end at their first check.
    goOn_.store(1);
    // The thread gets its own copy of the struct, so the caller's may go away once Search returns.
    searchThread_ = std::thread(&Pelok::RunSearch, this, *request);
    return PIF_OK;
}

// Flags of 7 start three sub-searches and flags of 4 start one; with no interface bit set, the
// null call follows at once.
void Pelok::RunSearch(_tagPIF_SEARCH_INFO_ request) {
    std::vector<std::thread> parts;
    if (request.flags & PifInterface::kUsb) {
        parts.emplace_back([this, request] {
            USBCommunication usb;
            usb.Search(this, &request);
        });
    }
    for (const std::int32_t family : {PifInterface::kIpv4, PifInterface::kIpv6}) {
        if ((request.flags & family) == 0) continue;
        parts.emplace_back([this, request, family] {
            _tagPIF_SEARCH_INFO_ own = request;
            // A LAN search picks its socket family from the flags and takes IPv4 only for exactly
            // 2, so a request with 6 is split into one search with 2 and one with 4.
            own.flags = family;
            LANCommunication lan;
            lan.Search(this, &own);
        });
    }
    // Joining before the null call guarantees that no printer is reported after the end of the
    // search.
    for (std::thread& part : parts) part.join();
    // Called without the search mutex; the callbacks stay set until then,
    // so no other search starts meanwhile.
    resultCallback_(nullptr);
    std::lock_guard<std::mutex> lock(SearchMutex());
    resultCallback_ = nullptr;
    errorCallback_ = nullptr;
}

int Pelok::ReportPrinter(const PelokDeviceInfo& device) {
    // Holding the mutex through the callback makes finds from parallel sub-searches arrive one at
    // a time. The mutex is not recursive, so a callback that called Search from here would lock it
    // twice on one thread.
    std::lock_guard<std::mutex> lock(SearchMutex());
    if (!resultCallback_) return 0;
    _tagPIF_PRINTER_ record = device.ToRecord();
    record.kind = _tagPIF_PRINTER_::kLibraryKind;
    return resultCallback_(&record);
}

int Pelok::ReportError(PIF_ERR code) {
    // errorCallback_ does not change while sub-searches run.
    return errorCallback_ ? errorCallback_(code) : 0;
}
