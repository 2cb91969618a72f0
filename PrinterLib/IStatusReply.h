#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/DateTime.h"
#include "support/PIOErr.h"

namespace PrinterLib {

// Status codes of the printer's status record (data byte 0 of record 01h).
// The two negative values never come from the printer.
enum STATUS_CODE : int {
    STATUS_CODE_Error = 0,
    STATUS_CODE_Idle = 4,
    STATUS_CODE_Offline = -65280,    // no readable status
    STATUS_CODE_Undefined = -61440,  // not read yet
};

// A status block as the printer sends it: an optional "@BDC ST2" CR LF
// header, a little-endian 16-bit body length and a body of records (id,
// len, len data bytes). Filled by one thread, then shared read-only.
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

    virtual int GetStatusCode() const = 0;
    // Clears out, then the text of record 40h up to its first zero byte;
    // PrinterReply when there is no such record.
    virtual PIOErr GetSerialNumber(std::string& out) const;

    bool HasReply() const { return !body_.empty(); }
    bool IsOnline() const;
    bool IsIdle() const { return GetStatusCode() == STATUS_CODE_Idle; }
    const uint8_t* GetBody() const { return body_.data(); }
    int GetBodySize() const { return static_cast<int>(body_.size()); }
    int GetReadResult() const { return readResult_; }
    const DateTime& GetReceivedTime() const { return received_; }

protected:
    // The first record with this id (pointing at its id byte) and its data
    // length, or null. A record that runs past the body's end is not found.
    const uint8_t* FindRecord(uint8_t id, int* len = nullptr) const;

private:
    std::vector<uint8_t> body_;
    int readResult_;
    DateTime received_;
};

}  // namespace PrinterLib
