#pragma once

#include <cstdint>
#include <mutex>

#include "printerio/pelok/PIF_ERR.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "printerio/pelok/PelokDeviceInfo.h"
#include "printerio/pelok/PelokSendRecord.h"

class Pelok;
struct _tagPIF_SEARCH_INFO_;

// A connection handle of the communication library: the base of the LAN and
// USB handles. The library creates and owns every handle and keeps it for
// the life of the process; callers hold plain pointers. One thread at a time
// uses a handle (the caller serialises). An operation a handle class does not
// offer answers PIF_ERR_NOT_OPEN (null from Open).
class CommonCommunication {
public:
    CommonCommunication() = default;
    CommonCommunication(const CommonCommunication&) = delete;
    CommonCommunication& operator=(const CommonCommunication&) = delete;
    virtual ~CommonCommunication();

    // A search of this handle's kind; found devices go to library.
    virtual PIF_ERR Search(Pelok* library, const _tagPIF_SEARCH_INFO_* request);
    // Opens (or refreshes) the connection for record: this handle, or null.
    virtual CommonCommunication* Open(const _tagPIF_PRINTER_* record);
    virtual void Close();
    // One exchange; see PelokSendRecord.
    virtual PIF_ERR Send(PelokSendRecord* record);
    // The printer's status record into buffer; *size is in/out like
    // PelokSendRecord::replySize.
    virtual PIF_ERR GetStatus(std::int32_t* size, void* buffer);

    // The device record of the last successful Open.
    const PelokDeviceInfo& GetDeviceInfo() const { return deviceInfo_; }

protected:
    // Held by the USB handle's Send for one exchange. Leaf lock.
    std::mutex transferMutex_;
    PelokDeviceInfo deviceInfo_;
};
