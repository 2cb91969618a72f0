/*
 * Forwards the PIF_ calls to one process-wide Pelok object held in an atomic pointer.
 * PIF_Initialize must come first: without the object, searches, sends and status queries return
 * PIF_ERR_NOT_INITIALIZED, PIF_Open returns null and PIF_Close does nothing.
 */
#include "printerio/pelok/PIF.h"

#include <atomic>
#include <mutex>

#include "printerio/pelok/Pelok.h"

namespace {

std::mutex& LifeMutex() {
    static std::mutex* mutex = new std::mutex;  // guards creation and destruction of the object
    return *mutex;
}

std::atomic<Pelok*> library{nullptr};

}  // namespace

PIF_ERR PIF_Initialize() {
    std::lock_guard<std::mutex> lock(LifeMutex());
    // A repeated call keeps the existing object, so handles already opened stay valid.
    if (library.load() == nullptr) library.store(new Pelok);
    return PIF_OK;
}

void PIF_Terminate() {
    std::lock_guard<std::mutex> lock(LifeMutex());
    // The pointer is null before the destructor starts, so later loads find no object; a second
    // call deletes null, which does nothing.
    delete library.exchange(nullptr);
}

PIF_ERR PIF_Search(const _tagPIF_SEARCH_INFO_* request) {
    Pelok* pelok = library.load();
    return pelok ? pelok->Search(request) : PIF_ERR_NOT_INITIALIZED;
}

CommonCommunication* PIF_Open(const _tagPIF_PRINTER_* record) {
    Pelok* pelok = library.load();
    return pelok ? pelok->Open(record) : nullptr;
}

void PIF_Close(CommonCommunication* handle) {
    if (Pelok* pelok = library.load()) pelok->Close(handle);
}

PIF_ERR PIF_Send(CommonCommunication* handle, PelokSendRecord* record) {
    Pelok* pelok = library.load();
    return pelok ? pelok->Send(handle, record) : PIF_ERR_NOT_INITIALIZED;
}

PIF_ERR PIF_GetStatus(CommonCommunication* handle, std::int32_t* size, void* buffer) {
    Pelok* pelok = library.load();
    return pelok ? pelok->GetStatus(handle, size, buffer) : PIF_ERR_NOT_INITIALIZED;
}
