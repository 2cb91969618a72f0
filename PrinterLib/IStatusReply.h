#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/DateTime.h"
#include "support/PIOErr.h"

namespace PrinterLib {

// Status codes of the printer's status record (data byte 0 of record 01h).
// The two negative values never come from the printer.
enum STATUS_CODE : int {
    STATUS_CODE_Error = 0,
    STATUS_CODE_SelfPrinting = 1,
    STATUS_CODE_Busy = 2,
    STATUS_CODE_Wait = 3,
    STATUS_CODE_Idle = 4,
    STATUS_CODE_CannotPrint = 5,
    STATUS_CODE_DryingInk = 6,
    STATUS_CODE_Cleaning = 7,
    STATUS_CODE_FactoryShipment = 8,
    STATUS_CODE_MotorDriveOff = 9,
    STATUS_CODE_Shutdown = 10,
    STATUS_CODE_WaitingInitPaper = 11,
    STATUS_CODE_InitializingPaper = 12,
    STATUS_CODE_ExchangeBlackInk = 13,
    STATUS_CODE_WaitingHeater = 14,
    STATUS_CODE_Initializing = 15,
    STATUS_CODE_FWUpdate = 16,
    STATUS_CODE_InitialFilling = 17,
    STATUS_CODE_InkStirring = 18,
    STATUS_CODE_NWStandby = 19,
    STATUS_CODE_Offline = -65280,    // no readable status
    STATUS_CODE_Undefined = -61440,  // not read yet
};

// "STATUS_CODE::<name>", or "assert" for a value without a name.
const char* GetStatusCodeName(STATUS_CODE code);
std::ostream& operator<<(std::ostream& os, const STATUS_CODE& code);

// A status block as the printer sends it: an optional "@BDC ST2" CR LF
// header, a little-endian 16-bit body length and a body of records (id,
// len, len data bytes). Filled by one thread, then shared read-only: no
// const member changes the reply.
class IStatusReply {
public:
    IStatusReply();
    IStatusReply(const IStatusReply&) = default;
    IStatusReply& operator=(const IStatusReply&) = default;
    virtual ~IStatusReply() = default;

    // Takes the body of a raw block of n bytes. False, with the reply
    // unchanged, when bytes is null or the block is shorter than its length
    // field says (nothing is read past the n bytes).
    virtual bool SetReply(const uint8_t* bytes, int n, const int& readResult);
    // Copies other's body; an empty one empties this body and keeps
    // readResult.
    virtual bool SetReply(const IStatusReply& other, const int& readResult);
    // Takes other's body, leaving other empty; an empty one empties this
    // body and keeps readResult. Always true.
    virtual bool SetReply(IStatusReply&& other, const int& readResult);

    virtual int GetStatusCode() const = 0;
    virtual int GetErrorCode() const = 0;
    // Clears out, then the serial-number text; PrinterReply without one.
    virtual PIOErr GetSerialNumber(std::string& out) const = 0;

    bool HasReply() const { return !body_.empty(); }
    bool IsOnline() const;
    bool IsIdle() const { return GetStatusCode() == STATUS_CODE_Idle; }
    bool IsError() const { return GetStatusCode() == STATUS_CODE_Error; }
    // Not to be read when the body is empty.
    const uint8_t* GetBody() const { return body_.data(); }
    int GetBodySize() const { return static_cast<int>(body_.size()); }
    int GetReadResult() const { return readResult_; }
    const DateTime& GetReceivedTime() const { return received_; }

protected:
    // The first record with this id (pointing at its id byte) and its data
    // length, or null. A record that runs past the body's end is not found.
    const uint8_t* FindRecord(uint8_t id, int* len = nullptr) const;
    // The text of a record's data up to its first zero byte; false when
    // there is no such record or it has no data.
    bool FindRecordText(uint8_t id, std::string& out) const;

private:
    std::vector<uint8_t> body_;
    int readResult_;
    DateTime received_;
};

}  // namespace PrinterLib
