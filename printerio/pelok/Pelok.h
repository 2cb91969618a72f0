#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "printerio/pelok/CommonCommunication.h"
#include "printerio/pelok/PIF_SEARCH_INFO.h"

// The communication library object: the connection handles, created on
// first Open of a printer and kept for reuse until the object is destroyed,
// and the device search. Reached through the PIF_ functions (PIF.h).
//
// Handles are looked up and created under the handle-list mutex; operations
// on one handle are serialised by the caller (the printer's I/O lock).
// Lock order: the search mutex (process-wide) before nothing; the
// handle-list mutex is a leaf; the trace mutex is a leaf.
class Pelok {
public:
    Pelok();
    Pelok(const Pelok&) = delete;
    Pelok& operator=(const Pelok&) = delete;
    // Stops a running search and waits for it to end, then closes and
    // deletes every handle.
    virtual ~Pelok();

    // Starts a search on its own thread: PIF_OK when started;
    // PIF_ERR_SEARCH while one runs; PIF_ERR_PARAMETER without result
    // callback. The request is copied (its address texts are not).
    PIF_ERR Search(const _tagPIF_SEARCH_INFO_* request);
    // The handle for record, reused when one with the same key exists
    // (USB: vendor id, product id, serial number; LAN: manufacturer, model,
    // identity), else created; then opened with record. Null when the open
    // fails (the handle stays listed) or record names no interface.
    CommonCommunication* Open(const _tagPIF_PRINTER_* record);
    // The number of listed handles.
    std::size_t HandleCount();
    // The handle stays listed and valid.
    void Close(CommonCommunication* handle);
    // PIF_ERR_PARAMETER without data, or for a 1284.4 command without reply
    // buffer; else the handle's result.
    PIF_ERR Send(CommonCommunication* handle, PelokSendRecord* record);
    PIF_ERR GetStatus(CommonCommunication* handle, std::int32_t* size, void* buffer);

    // For the searches: hands a found device to the result callback, one at
    // a time; its answer, or 0 without callback.
    int ReportPrinter(const PelokDeviceInfo& device);
    // The error callback's answer, or 0 without callback.
    int ReportError(PIF_ERR code);
    // Whether a running search may go on; StopSearching makes every
    // sub-search stop at its next check.
    bool GoOn() const { return goOn_.load() == 1; }
    void StopSearching() { goOn_.store(0); }

private:
    void RunSearch(_tagPIF_SEARCH_INFO_ request);
    bool Searching();

    std::atomic<std::int32_t> goOn_{0};
    // Joined before the next search starts and by the destructor (the I/O
    // layer's terminate step), so no search thread outlives the object: its
    // callbacks are cleared as its last step, so the join is short.
    std::thread searchThread_;
    std::mutex handlesMutex_;  // guards handles_
    std::vector<std::unique_ptr<CommonCommunication>> handles_;
    // Set by Search and cleared by the search thread at its end, under the
    // search mutex; a set result callback means a search runs.
    std::function<int(const _tagPIF_PRINTER_*)> resultCallback_;
    std::function<int(PIF_ERR)> errorCallback_;
};
