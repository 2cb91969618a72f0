#include "PrinterLib/IStatusReply.h"

#include <cstring>

namespace PrinterLib {

namespace {

constexpr char kHeader[] = "@BDC ST2\r\n";
constexpr int kHeaderSize = sizeof(kHeader) - 1;
constexpr uint8_t kSerialNumberRecord = 0x40;

}  // namespace

IStatusReply::IStatusReply()
    : readResult_(PIOErr::Sequence), received_(DateTime::NowWithMilliseconds()) {}

bool IStatusReply::SetReply(const uint8_t* bytes, int n, const int& readResult) {
    if (bytes == nullptr || n < 0) return false;
    int at = 0;
    if (n >= kHeaderSize && std::memcmp(bytes, kHeader, kHeaderSize) == 0) at = kHeaderSize;
    if (n - at < 2) return false;
    const int length = bytes[at] | (bytes[at + 1] << 8);
    at += 2;
    if (n - at < length) return false;
    body_.assign(bytes + at, bytes + at + length);
    readResult_ = readResult;
    return true;
}

bool IStatusReply::SetReply(const IStatusReply& other, const int& readResult) {
    if (other.body_.empty()) {
        body_.clear();
        return true;
    }
    if (&other != this) body_ = other.body_;
    readResult_ = readResult;
    return true;
}

bool IStatusReply::IsOnline() const {
    const int code = GetStatusCode();
    return code != STATUS_CODE_Offline && code != STATUS_CODE_Undefined;
}

const uint8_t* IStatusReply::FindRecord(uint8_t id, int* len) const {
    size_t at = 0;
    while (at + 2 <= body_.size()) {
        const size_t recordLen = body_[at + 1];
        if (at + 2 + recordLen > body_.size()) return nullptr;
        if (body_[at] == id) {
            if (len) *len = static_cast<int>(recordLen);
            return body_.data() + at;
        }
        at += 2 + recordLen;
    }
    return nullptr;
}

PIOErr IStatusReply::GetSerialNumber(std::string& out) const {
    out.clear();
    int len = 0;
    const uint8_t* record = FindRecord(kSerialNumberRecord, &len);
    if (!record) return PIOErr::PrinterReply;
    const char* text = reinterpret_cast<const char*>(record + 2);
    out.assign(text, strnlen(text, static_cast<size_t>(len)));
    return PIOErr::OK;
}

}  // namespace PrinterLib
