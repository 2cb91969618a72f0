#include "printerio/pelok/LANCommunication.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "printerio/pelok/LANSearch.h"
#include "printerio/pelok/LanEndpoints.h"
#include "printerio/pelok/LanWire.h"
#include "printerio/pelok/PIF_SEARCH_INFO.h"
#include "printerio/pelok/Pelok.h"
#include "printerio/pelok/PrintJob.h"
#include "printerio/pelok/SnmpResponse.h"
#include "printerio/pelok/Socket.h"
#include "support/MakerName.h"

namespace {

namespace Timeout = LanWire::Timeout;
constexpr std::size_t kBufferSize = LanWire::kDatagramSize;
// How long Rediscover looks for the printer in all, reading one reply
// after the other.
constexpr std::uint32_t kRediscoverLimitMs = 3000;

bool RecordHoldsTogether(const PelokSendRecord& r) {
    if (r.length < 0 || r.replySize < 0) return false;
    if (r.data == nullptr && r.length > 0) return false;
    if (r.reply == nullptr && r.replySize > 0) return false;
    return true;
}

}  // namespace

LANCommunication::~LANCommunication() {
    if (socket_ >= 0) {
        ShutdownSocket(socket_);
        CloseSocket(socket_);
    }
}

CommonCommunication* LANCommunication::Open(const _tagPIF_PRINTER_* record) {
    if (record == nullptr) return nullptr;
    // The key first: a record that cannot be opened finds this handle
    // again, rather than a new one each time.
    deviceInfo_.manufacturer = GetPifText(record->manufacturer);
    deviceInfo_.model = GetPifText(record->model);
    deviceInfo_.identity = GetPifText(record->identity);
    if (GetPifText(record->address).empty() && deviceInfo_.identity.empty()) return nullptr;
    if (socket_ < 0) {
        ipv6_ = record->interfaceType == PifInterface::kIpv6;
        socket_ = OpenSocket(ipv6_, true);
        if (socket_ < 0) {
            ipv6_ = false;
            return nullptr;
        }
        connectedTo_.clear();
    }
    PelokDeviceInfo info = PelokDeviceInfo::FromRecord(*record);
    info.vendorId = 0;
    info.productId = 0;
    info.serialNumber.clear();
    deviceInfo_ = info;
    return this;
}

void LANCommunication::Close() {
    if (socket_ >= 0 && CloseSocket(socket_) == 0) {
        socket_ = -1;
        ipv6_ = false;
        connectedTo_.clear();
    }
}

std::uint8_t LANCommunication::NextRequestId() {
    requestId_ = requestId_ >= LanWire::Snmp::kLastRequestId ? 1 : requestId_ + 1;
    return requestId_;
}

bool LANCommunication::ConnectToPrinter() {
    if (socket_ < 0) return false;
    if (!connectedTo_.empty() && connectedTo_ == deviceInfo_.address) return true;
    sockaddr_storage to;
    socklen_t length = 0;
    if (!MakeSocketAddress(deviceInfo_.address, SnmpPort(), ipv6_, to, length) ||
        ::connect(socket_, reinterpret_cast<const sockaddr*>(&to), length) != 0) {
        connectedTo_.clear();
        return false;
    }
    connectedTo_ = deviceInfo_.address;
    return true;
}

PIF_ERR LANCommunication::Query(SnmpRequestKind kind, int timeoutMs, std::int32_t* size,
                                void* buffer) {
    std::uint8_t request[kBufferSize];
    std::size_t length = 0;
    const std::uint8_t id = NextRequestId();
    if (const PIF_ERR e = BuildSnmpRequest(kind, request, sizeof request, &length, id);
        e != PIF_OK) {
        return PIF_ERR_COMMUNICATION;  // a kind without template
    }
    if (!ConnectToPrinter()) return PIF_ERR_TIMEOUT;
    DrainSocket(socket_);
    if (SendWithTimeout(socket_, request, length, Timeout::kDatagramSend) !=
        static_cast<int>(length)) {
        return PIF_ERR_TIMEOUT;
    }
    const std::vector<std::uint8_t> object = SnmpRequestObject(kind)->Encode();
    std::uint8_t reply[kBufferSize];
    const std::uint32_t start = ElapsedMs();
    for (int left = timeoutMs; left > 0; left = RemainingMs(start, timeoutMs)) {
        const int n =
            RecvFromWithTimeout(socket_, reply, sizeof reply, nullptr, nullptr, left, ipv6_);
        if (n < 0) return PIF_ERR_TIMEOUT;  // a receive error is no answer either
        if (n == 0) continue;
        SnmpResponse response;
        if (const PIF_ERR e = ParseSnmpResponse(reply, static_cast<std::size_t>(n), &response);
            e != PIF_OK) {
            *size = 0;
            return e;
        }
        switch (MatchSnmpResponse(response, id, object)) {
            case SnmpMatch::NotOurs:
                continue;
            case SnmpMatch::Refused:
                // The printer answered, but not with the object: a failure
                // of the read, yet no sign that the printer is gone.
                *size = 0;
                return PIF_ERR_DEVICE;
            case SnmpMatch::Answer:
                break;
        }
        const auto valueLength = static_cast<std::int32_t>(response.value.length);
        if (valueLength > *size) {
            *size = valueLength;
            return PIF_ERR_BUFFER;
        }
        if (valueLength > 0) std::memcpy(buffer, response.value.contents, response.value.length);
        *size = valueLength;
        return PIF_OK;
    }
    return PIF_ERR_TIMEOUT;
}

PIF_ERR LANCommunication::QueryStatusOnce(std::int32_t* size, void* buffer) {
    return Query(SnmpRequestKind::Status, Timeout::kStatusReply, size, buffer);
}

PIF_ERR LANCommunication::GetStatus(std::int32_t* size, void* buffer) {
    if (socket_ < 0) return PIF_ERR_NOT_OPEN;
    if (size == nullptr || *size < 0 || (buffer == nullptr && *size > 0)) return PIF_ERR_PARAMETER;
    const std::int32_t offered = *size;
    // A printer found again gets one more query, no more: this runs under
    // the printer's I/O lock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        *size = offered;
        const PIF_ERR result = QueryStatusOnce(size, buffer);
        if (result != PIF_ERR_TIMEOUT) return result;
        if (attempt == 1 || Rediscover() != PIF_OK) break;
    }
    *size = 0;
    return PIF_ERR_COMMUNICATION;
}

PIF_ERR LANCommunication::SendRaw(PelokSendRecord* record) {
    if (!ConnectToPrinter()) return PIF_ERR_COMMUNICATION;
    DrainSocket(socket_);
    if (SendWithTimeout(socket_, record->data, static_cast<std::size_t>(record->length),
                        Timeout::kDatagramSend) != record->length) {
        return PIF_ERR_COMMUNICATION;
    }
    if (record->timeoutMs == PelokSendRecord::kNoReply) {
        record->replySize = 0;
        return PIF_OK;
    }
    // A message whose request id can be read takes only the answer with
    // that id; any other (SNMPv3) takes the printer's next datagram.
    std::int32_t id = 0;
    const bool knownId =
        PeekSnmpRequestId(record->data, static_cast<std::size_t>(record->length), &id);
    std::uint8_t reply[kBufferSize];
    const std::uint32_t start = ElapsedMs();
    for (int left = record->timeoutMs; left > 0; left = RemainingMs(start, record->timeoutMs)) {
        const int n =
            RecvFromWithTimeout(socket_, reply, sizeof reply, nullptr, nullptr, left, ipv6_);
        if (n < 0) return PIF_ERR_COMMUNICATION;
        if (n == 0) continue;
        std::int32_t replyId = 0;
        if (knownId &&
            (!PeekSnmpRequestId(reply, static_cast<std::size_t>(n), &replyId) || replyId != id)) {
            continue;
        }
        if (n > record->replySize) {
            record->replySize = n;
            return PIF_ERR_BUFFER;
        }
        std::memcpy(record->reply, reply, static_cast<std::size_t>(n));
        record->replySize = n;
        return PIF_OK;
    }
    return PIF_ERR_TIMEOUT;
}

PIF_ERR LANCommunication::SendRemoteBlock(PelokSendRecord* record) {
    std::uint8_t status[kBufferSize];
    std::int32_t size = sizeof status;
    // The probe stops the block only when the printer could not be reached;
    // a printer that refuses the status object still takes jobs.
    if (GetStatus(&size, status) == PIF_ERR_COMMUNICATION) return PIF_ERR_COMMUNICATION;
    if (IsIppSupported()) return PIF_ERR_COMMUNICATION;  // never: kind 4 has no template
    const PIF_ERR result = SendByLpd(deviceInfo_.address, record->data,
                                     static_cast<std::size_t>(record->length), ipv6_);
    // No reply is read for a block: nothing was placed in the buffer.
    if (result == PIF_OK) record->replySize = 0;
    return result;
}

PIF_ERR LANCommunication::SendData(PelokSendRecord* record) {
    if (record == nullptr) return PIF_ERR_PARAMETER;
    if (socket_ < 0) return PIF_ERR_NOT_OPEN;
    return record->raw ? SendRaw(record) : SendRemoteBlock(record);
}

PIF_ERR LANCommunication::Send(PelokSendRecord* record) {
    if (record == nullptr || !RecordHoldsTogether(*record)) return PIF_ERR_PARAMETER;
    if (record->raw && record->timeoutMs < 0 && record->timeoutMs != PelokSendRecord::kNoReply) {
        return PIF_ERR_PARAMETER;
    }
    // The LAN has no 1284.4 channel: a D4 command comes only as a raw
    // message built by the tunnel.
    if (!record->raw && record->mode == PelokSendMode::kD4) return PIF_ERR_PARAMETER;
    if (socket_ < 0) return PIF_ERR_NOT_OPEN;

    PIF_ERR result = SendData(record);
    if (result == PIF_ERR_COMMUNICATION) {
        if (Rediscover() != PIF_OK) {
            record->replySize = 0;
            return PIF_ERR_COMMUNICATION;
        }
        result = SendData(record);
    }
    if (result != PIF_OK && result != PIF_ERR_BUFFER) record->replySize = 0;
    return result;
}

PIF_ERR LANCommunication::Rediscover() {
    if (deviceInfo_.identity.empty()) return PIF_ERR_COMMUNICATION;
    // Ask the known address and the whole link; the printer answers from
    // wherever it is now and is told apart by its identity.
    const std::string known = deviceInfo_.address;
    _tagPIF_SEARCH_INFO_ request;
    request.flags = deviceInfo_.interfaceType;
    request.broadcast = true;
    if (!known.empty()) {
        (request.flags == PifInterface::kIpv4 ? request.ipv4Addresses : request.ipv6Addresses) =
            known.c_str();
    }
    LANSearch search;
    PIF_ERR result = PIF_ERR_COMMUNICATION;
    if (search.StartSearch(&request) == PIF_OK) {
        const std::uint32_t start = ElapsedMs();
        while (ElapsedMs() - start < kRediscoverLimitMs) {
            PelokDeviceInfo found;
            if (search.ReceiveReply(found) != PIF_OK) continue;  // a reply that does not parse
            if (found.address.empty()) break;                    // nobody answered in time
            if (found.identity == deviceInfo_.identity) {
                deviceInfo_.address = found.address;
                result = PIF_OK;
                break;
            }
        }
    }
    search.StopSearch();
    return result;
}

// The IPP capability and path would be asked with requests of kinds 4 and
// 5, which have no template: a block always goes by LPD.
bool LANCommunication::IsIppSupported() {
    if (socket_ < 0) return false;
    NextRequestId();
    return false;
}

PIF_ERR LANCommunication::GetIppResourcePath(std::int32_t* size, void* /*buffer*/) {
    if (socket_ < 0) return PIF_ERR_NOT_OPEN;
    if (size == nullptr) return PIF_ERR_PARAMETER;
    NextRequestId();
    return PIF_ERR_COMMUNICATION;
}

namespace {

constexpr std::uint32_t kPassPauseMs = 1000;
constexpr std::uint32_t kStopCheckMs = 100;

bool TimeIsUp(std::uint32_t start, std::int32_t searchTimeMs) {
    return ElapsedMs() - start >= static_cast<std::uint32_t>(searchTimeMs);
}

// The pause between passes, ended early when the search is stopped.
void PauseBetweenPasses(Pelok& library) {
    for (std::uint32_t slept = 0; slept < kPassPauseMs && library.GoOn(); slept += kStopCheckMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
    }
}

}  // namespace

PIF_ERR LANCommunication::Search(Pelok* library, const _tagPIF_SEARCH_INFO_* request) {
    if (library == nullptr) return PIF_ERR_NOT_INITIALIZED;
    if (request == nullptr || request->searchTimeMs <= 0) return PIF_OK;
    LANSearch search;
    const std::uint32_t start = ElapsedMs();
    PIF_ERR last = PIF_OK;
    while (!TimeIsUp(start, request->searchTimeMs) && library->GoOn()) {
        search.StartSearch(request);
        int answer = PifSearchAnswer::kGoOn;
        while (answer == PifSearchAnswer::kGoOn) {
            PelokDeviceInfo device;
            last = search.ReceiveReply(device);
            if (last != PIF_OK) {
                answer = library->ReportError(last);
            } else if (IsMakerName(device.manufacturer)) {
                answer = library->ReportPrinter(device);
            } else if (device.address.empty()) {
                break;  // nothing more this pass
            }
            // another maker's printer: read the next reply
        }
        if (answer == PifSearchAnswer::kStop) {
            library->StopSearching();
            break;
        }
        if (TimeIsUp(start, request->searchTimeMs)) break;
        PauseBetweenPasses(*library);
    }
    search.StopSearch();
    return last;
}
