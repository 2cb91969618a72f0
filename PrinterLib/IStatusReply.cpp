/*
 * Keeps the record body of a status block and finds records in it. SetReply checks the block's
 * framing and stores the body, which FindRecord then walks for the derived classes. FindRecord
 * returns a pointer into that body, so the pointer must not be used after the next SetReply.
 */
#include "PrinterLib/IStatusReply.h"

#include <cstring>
#include <new>

#include "escp/EscpWire.h"
#include "support/Logger.h"

namespace PrinterLib {

namespace {

constexpr auto& kHeader = ESCP::Wire::Reply::kStatusHeader;
constexpr int kHeaderSize = static_cast<int>(kHeader.size());
constexpr int kLengthFieldSize = 2;
constexpr int kRecordHeadSize = 2;  // id, len

}  // namespace

const char* GetStatusCodeName(STATUS_CODE code) {
    // Indexed by the code's value, so the order must follow STATUS_CODE: entry 4 is Idle. The two
    // negative codes are handled after the lookup.
    static const char* const kNames[] = {
        "STATUS_CODE::Error",
        "STATUS_CODE::SelfPrinting",
        "STATUS_CODE::Busy",
        "STATUS_CODE::Wait",
        "STATUS_CODE::Idle",
        "STATUS_CODE::CannotPrint",
        "STATUS_CODE::DryingInk",
        "STATUS_CODE::Cleaning",
        "STATUS_CODE::FactoryShipment",
        "STATUS_CODE::MotorDriveOff",
        "STATUS_CODE::Shutdown",
        "STATUS_CODE::WaitingInitPaper",
        "STATUS_CODE::InitializingPaper",
        "STATUS_CODE::ExchangeBlackInk",
        "STATUS_CODE::WaitingHeater",
        "STATUS_CODE::Initializing",
        "STATUS_CODE::FWUpdate",
        "STATUS_CODE::InitialFilling",
        "STATUS_CODE::InkStirring",
        "STATUS_CODE::NWStandby",
    };
    constexpr int kCount = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
    const int value = static_cast<int>(code);
    if (value >= 0 && value < kCount) return kNames[value];
    if (code == STATUS_CODE_Offline) return "STATUS_CODE::Offline";
    if (code == STATUS_CODE_Undefined) return "STATUS_CODE::Undefined";
    return "assert";
}

std::ostream& operator<<(std::ostream& os, const STATUS_CODE& code) {
    return os << GetStatusCodeName(code);
}

// The received time is taken at construction, and no SetReply changes it.
IStatusReply::IStatusReply()
    : readResult_(PIOErr::Sequence), received_(DateTime::NowWithMilliseconds()) {}

bool IStatusReply::SetReply(const uint8_t* bytes, int n, const int& readResult) {
    if (bytes == nullptr || n < 0) return false;
    int at = 0;
    if (n >= kHeaderSize && std::memcmp(bytes, kHeader, kHeaderSize) == 0) at = kHeaderSize;
    if (n - at < kLengthFieldSize) return false;
    // Low byte first: 05 01 (hex) means 5 + 256 = 261 bytes.
    const int length = bytes[at] | (bytes[at + 1] << 8);
    at += kLengthFieldSize;
    // Bytes beyond the announced length are ignored. A length of 0 is accepted and leaves an empty
    // body, for which HasReply is false.
    if (n - at < length) return false;
    try {
        body_.assign(bytes + at, bytes + at + length);
    } catch (const std::bad_alloc&) {
        ZLOG("memory allocate error");
        return false;
    }
    // Set only once the body is stored, so a failed allocation keeps the old result.
    readResult_ = readResult;
    return true;
}

bool IStatusReply::SetReply(const IStatusReply& other, const int& readResult) {
    if (other.body_.empty()) {
        body_.clear();
        return true;
    }
    if (&other != this) {
        try {
            body_ = other.body_;
        } catch (const std::bad_alloc&) {
            ZLOG("memory allocate error");
            return false;
        }
    }
    readResult_ = readResult;
    return true;
}

bool IStatusReply::SetReply(IStatusReply&& other, const int& readResult) {
    if (other.body_.empty()) {
        body_.clear();
        return true;
    }
    // Without this test, moving a reply onto itself would clear its own body.
    if (&other != this) {
        body_ = std::move(other.body_);
        other.body_.clear();
    }
    readResult_ = readResult;
    return true;
}

bool IStatusReply::IsOnline() const {
    const int code = GetStatusCode();
    return code != STATUS_CODE_Offline && code != STATUS_CODE_Undefined;
}

const uint8_t* IStatusReply::FindRecord(uint8_t id, int* len) const {
    size_t at = 0;
    while (at + kRecordHeadSize <= body_.size()) {
        const size_t recordLen = body_[at + 1];
        // Checked before the id, so a record that is returned has all its data inside the body. In
        // 01 02 04 00 0F 01 the record at 4 would end at 7, past the 6 bytes, and the search
        // stops.
        if (at + kRecordHeadSize + recordLen > body_.size()) return nullptr;
        if (body_[at] == id) {
            if (len) *len = static_cast<int>(recordLen);
            return body_.data() + at;
        }
        at += kRecordHeadSize + recordLen;
    }
    return nullptr;
}

bool IStatusReply::FindRecordText(uint8_t id, std::string& out) const {
    int len = 0;
    const uint8_t* record = FindRecord(id, &len);
    if (!record || len == 0) return false;
    const char* text = reinterpret_cast<const char*>(record + kRecordHeadSize);
    // The data need not end in a zero byte, so len bounds the scan. Data that starts with zero
    // gives an empty text and still true.
    out.assign(text, strnlen(text, static_cast<size_t>(len)));
    return true;
}

}  // namespace PrinterLib
