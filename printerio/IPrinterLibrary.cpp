#include "printerio/IPrinterLibrary.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <sstream>

#include "db/PrinterTable.h"
#include "printerio/pelok/PIF.h"
#include "printerio/pelok/SnmpTunnel.h"
#include "support/Logger.h"

namespace printerIO {

namespace {

// Replies and status records never exceed this; the communication library
// writes at most this many bytes.
constexpr std::int32_t kReplyCapacity = 1024;
constexpr std::int32_t kReplyTimeoutMs = 1000;
// A remote-mode block with this flag goes through the SNMP command tunnel of
// a LAN printer instead of as a print job.
constexpr std::uint64_t kTunnelFlag = 0x40;
// The busy word IsPrinterBusy looks for.
constexpr std::int32_t kBusyState = 36;
// The 1284.4 command that asks for the IEEE 1284 device ID.
const std::vector<unsigned char> kDeviceIdCommand = {'d', 'i', 0x01, 0x00, 0x01};

// The communication library's handle list is not locked; libraries of
// different printers may open connections at the same time.
std::mutex& HandleListMutex() {
    static std::mutex mutex;
    return mutex;
}

bool IsUsbRecord(const _tagPIF_PRINTER_& record) {
    return PifInterface::IsUsb(record.interfaceType);
}

bool IsLanRecord(const _tagPIF_PRINTER_& record) {
    return !IsUsbRecord(record) && PifInterface::IsLan(record.interfaceType);
}

const std::uint8_t* DataOrNull(const std::vector<unsigned char>& bytes) {
    return bytes.empty() ? nullptr : bytes.data();
}

std::size_t ReceivedCount(const PelokSendRecord& record) {
    return static_cast<std::size_t>(std::clamp(record.replySize, 0, kReplyCapacity));
}

// Reads the printer's row. Fatal (logged under caller) when the table cannot
// be opened or read; PrinterNotExists when it holds no such printer.
PIOErr ReadStoredRecord(const std::string& utf8Name, _tagPIF_PRINTER_& record, const char* caller) {
    VerrinDB::PrinterTable table;
    // A read transaction (deferred: the management program's open write
    // transaction does not keep it out), never committed: the table object
    // rolls it back.
    if (!table.Begin()) {
        zelko::Logger::GetInstance().Write(
            caller, __LINE__, MakeString("Error: Cannot open Database ", table.Path()));
        return PIOErr::Fatal;
    }
    std::vector<std::string> names;
    if (!table.GetNames(&names)) {
        zelko::Logger::GetInstance().Write(caller, __LINE__,
                                           MakeString("Error: Cannot read Database"));
        return PIOErr::Fatal;
    }
    if (std::find(names.begin(), names.end(), utf8Name) == names.end()) {
        return PIOErr::PrinterNotExists;
    }
    VerrinDB::PrinterRecord row;
    if (!table.Get(utf8Name, &row)) {
        zelko::Logger::GetInstance().Write(caller, __LINE__,
                                           MakeString("Error: Cannot read Database"));
        return PIOErr::Fatal;
    }
    PifPrinterFromBytes(row.option.data(), row.option.size(), record);
    return PIOErr::OK;
}

}  // namespace

zelko::String WidenText(const char* field, std::size_t width) {
    std::wstringstream wide;
    for (std::size_t i = 0; i < width && field[i] != '\0'; ++i) wide << field[i];
    return zelko::String(wide);
}

PIOErr ReadLocalMac(std::vector<std::uint8_t>& address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return PIOErr::Fatal;
    PIOErr rc = PIOErr::Fatal;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        // Loopback's address is all zeros on every host: it names no one.
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
        if (std::all_of(link->sll_addr, link->sll_addr + length,
                        [](unsigned char b) { return b == 0; })) {
            continue;
        }
        address.assign(link->sll_addr, link->sll_addr + length);
        rc = PIOErr::OK;
        break;
    }
    ::freeifaddrs(list);
    return rc;
}

IPrinterLibrary::IPrinterLibrary(const zelko::String& printerName) { Initialize(printerName); }

IPrinterLibrary::~IPrinterLibrary() { Close(); }

PIOErr IPrinterLibrary::Initialize(const zelko::String& printerName) {
    if (!context_) context_.reset(new PrinterLibraryContext());
    PrinterLibraryContext& c = *context_;
    c.name = printerName;
    c.utf8Name = Narrow(printerName.Text(), "?");
    c.record = _tagPIF_PRINTER_();
    c.connection = nullptr;
    c.busyState = 0;
    {
        std::lock_guard<std::mutex> lock(HandleListMutex());
        PIF_Initialize();
    }
    const PIOErr rc = ReadStoredRecord(c.utf8Name, c.record, __func__);
    // A printer the table does not hold keeps the zero record, which no
    // request can open.
    return rc == PIOErr::PrinterNotExists ? PIOErr::OK : rc;
}

PIOErr IPrinterLibrary::CheckReady() {
    if (!context_) return PIOErr::Sequence;
    context_->busyState = 0;
    return context_->utf8Name.empty() ? PIOErr::NotOpen : PIOErr::OK;
}

void IPrinterLibrary::Close() {
    // The communication library hands every library of this printer the same
    // connection: once closed it is forgotten, so that a second Close (the
    // destructor's, after the facade let the printer's lock go) cannot cut
    // the connection another library has opened since.
    if (context_) DropConnection();
}

void IPrinterLibrary::DropConnection() {
    if (context_->connection != nullptr) PIF_Close(context_->connection);
    context_->connection = nullptr;
}

PIOErr IPrinterLibrary::OpenOnDemand() {
    PrinterLibraryContext& c = *context_;
    if (c.connection != nullptr) return PIOErr::OK;
    // The zero record of a printer the table does not hold (or a record of
    // no known interface) would open a LAN handle without an address.
    if (!IsUsbRecord(c.record) && !IsLanRecord(c.record)) return PIOErr::NotOpen;
    {
        std::lock_guard<std::mutex> lock(HandleListMutex());
        c.connection = PIF_Open(&c.record);
    }
    return c.connection != nullptr ? PIOErr::OK : PIOErr::NotOpen;
}

PIOErr IPrinterLibrary::Exchange(PelokSendRecord& record, const char* caller) {
    const PIF_ERR rc = PIF_Send(context_->connection, &record);
    if (rc == PIF_OK) return PIOErr::OK;
    zelko::Logger& log = zelko::Logger::GetInstance();
    log.Write(caller, __LINE__, MakeString("Send and Receive is failed: ", static_cast<int>(rc)));
    if (rc == PIF_ERR_TIMEOUT) log.Write(caller, __LINE__, MakeString("Request is timeout."));
    return PIOErr::PrinterReply;
}

PIOErr IPrinterLibrary::Send(const EscpCommand& request, EscpCommand* reply) {
    if (!context_) return PIOErr::Sequence;
    PIOErr rc = OpenOnDemand();
    if (rc != PIOErr::OK) return rc;
    const bool usb = IsUsbRecord(context_->record);
    bool tunnel = false;
    switch (request.type) {
        case CommandType::Remote:
            tunnel = (request.flags & kTunnelFlag) != 0 && !usb;
            break;
        case CommandType::D4:
            tunnel = !usb;
            break;
        default:
            DropConnection();
            return PIOErr::BadCommand;
    }
    const bool d4 = request.type == CommandType::D4;
    std::vector<std::uint8_t> buffer(kReplyCapacity, 0);
    PelokSendRecord record;
    record.mode = d4 ? PelokSendMode::kD4 : PelokSendMode::kRemote;

    if (!tunnel) {
        record.raw = false;
        record.data = DataOrNull(request.bytes);
        record.length = static_cast<std::int32_t>(request.bytes.size());
        record.replySize = reply != nullptr ? kReplyCapacity : 0;
        record.reply = reply != nullptr ? buffer.data() : nullptr;
        record.timeoutMs = reply != nullptr ? kReplyTimeoutMs : PelokSendRecord::kNoReply;
        rc = Exchange(record, "Send");
        if (rc != PIOErr::OK || reply == nullptr) return rc;
        if (!usb) {
            // A remote-mode block reaches a LAN printer as a print job, which
            // has no answer to read.
            reply->bytes.clear();
        } else {
            reply->bytes.assign(buffer.begin(), buffer.begin() + ReceivedCount(record));
        }
        return PIOErr::OK;
    }

    const SnmpTunnel form = d4 ? SnmpTunnel::D4Command : SnmpTunnel::RemoteBlock;
    std::vector<std::uint8_t> message;
    BuildSnmpCommandRequest(form, DataOrNull(request.bytes), request.bytes.size(), message);
    record.raw = true;
    record.data = DataOrNull(message);
    record.length = static_cast<std::int32_t>(message.size());
    record.replySize = kReplyCapacity;
    record.reply = buffer.data();
    record.timeoutMs = kReplyTimeoutMs;
    rc = Exchange(record, "Send");
    if (rc != PIOErr::OK || reply == nullptr) return rc;
    std::vector<std::uint8_t> answer;
    if (ParseSnmpCommandReply(form, DataOrNull(request.bytes), request.bytes.size(), buffer.data(),
                              ReceivedCount(record), answer) == 0) {
        // The printer answered, but not with an answer to this command.
        ZLOG("Send and Receive is failed: ", static_cast<int>(PIF_ERR_COMMUNICATION));
        return PIOErr::PrinterReply;
    }
    reply->bytes.assign(answer.begin(), answer.end());
    return PIOErr::OK;
}

PIOErr IPrinterLibrary::GetStatus(EscpCommand& status) {
    if (!context_) return PIOErr::Sequence;
    const PIOErr rc = OpenOnDemand();
    if (rc != PIOErr::OK) return rc;
    std::vector<std::uint8_t> buffer(kReplyCapacity, 0);
    std::int32_t size = kReplyCapacity;
    if (PIF_GetStatus(context_->connection, &size, buffer.data()) != PIF_OK) {
        DropConnection();
        return PIOErr::PrinterReply;
    }
    if (size > 0) {
        status.bytes.assign(buffer.begin(), buffer.begin() + std::min(size, kReplyCapacity));
    }
    return PIOErr::OK;
}

PIOErr IPrinterLibrary::GetDeviceID(std::vector<std::uint8_t>& deviceId) {
    EscpCommand request;
    request.bytes = kDeviceIdCommand;
    request.type = CommandType::D4;
    EscpCommand reply;
    const PIOErr rc = Send(request, &reply);
    if (rc == PIOErr::OK) deviceId.assign(reply.bytes.begin(), reply.bytes.end());
    return rc;
}

PIOErr IPrinterLibrary::SendSnmp(const EscpCommand& request, EscpCommand* reply) {
    if (!context_) return PIOErr::Sequence;
    PIOErr rc = OpenOnDemand();
    if (rc != PIOErr::OK) return rc;
    if (request.type != CommandType::Snmp || !IsLanRecord(context_->record)) {
        DropConnection();
        return PIOErr::BadCommand;
    }
    std::vector<std::uint8_t> buffer(kReplyCapacity, 0);
    PelokSendRecord record;
    record.mode = PelokSendMode::kRemote;
    record.raw = true;
    record.data = DataOrNull(request.bytes);
    record.length = static_cast<std::int32_t>(request.bytes.size());
    // The answer is awaited even when the caller does not keep it: a raw
    // message without a wait could never succeed.
    record.replySize = kReplyCapacity;
    record.reply = buffer.data();
    record.timeoutMs = kReplyTimeoutMs;
    rc = Exchange(record, "SendSnmp");
    if (rc != PIOErr::OK) return rc;
    const std::size_t received = ReceivedCount(record);
    if (reply != nullptr && received != 0) {
        reply->bytes.assign(buffer.begin(), buffer.begin() + received);
    }
    return PIOErr::OK;
}

PIOErr IPrinterLibrary::GetIPAddressString(zelko::String& address) {
    if (!context_) return PIOErr::Sequence;
    if (!IsLanRecord(context_->record)) return PIOErr::PrinterNotSupported;
    address = WidenText(context_->record.address, sizeof context_->record.address);
    return PIOErr::OK;
}

PIOErr IPrinterLibrary::GetModelName(zelko::String& model) {
    if (!context_) return PIOErr::Sequence;
    const _tagPIF_PRINTER_& r = context_->record;
    const std::string manufacturer = GetPifText(r.manufacturer);
    if (manufacturer.empty()) {
        model = zelko::String();
    } else if (IsUsbRecord(r)) {
        model = WidenText(r.model, sizeof r.model);
    } else {
        std::wstringstream wide;
        wide << WidenText(r.manufacturer, sizeof r.manufacturer).Text() << L' '
             << WidenText(r.model, sizeof r.model).Text();
        model = zelko::String(wide);
    }
    return PIOErr::OK;
}

PIOErr IPrinterLibrary::GetStoredDeviceID(std::vector<std::uint8_t>&) { return PIOErr::OK; }

bool IPrinterLibrary::IsPrinterBusy() { return context_ && context_->busyState == kBusyState; }

PIOErr IPrinterLibrary::GetLocalMac(std::vector<std::uint8_t>& address) {
    return ReadLocalMac(address);
}

PIOErr IPrinterLibrary::SendReceiveAll(const std::vector<EscpCommand>& requests,
                                       std::vector<EscpCommand>& replies) {
    replies.resize(requests.size());
    PIOErr rc = PIOErr::OK;
    for (std::size_t i = 0; i < requests.size(); ++i) rc = Send(requests[i], &replies[i]);
    return rc;
}

PIOErr IPrinterLibrary::SendData(const std::vector<std::uint8_t>& bytes) {
    if (!context_) return PIOErr::Sequence;
    return bytes.empty() ? PIOErr::BadArguments : PIOErr::OK;
}

PIOErr IPrinterLibrary::ReservedOperation() { return PIOErr::NotImplemented; }

PIOErr IPrinterLibrary::GetIPAddressStringInternal(const zelko::String& printerName,
                                                   zelko::String& address) {
    _tagPIF_PRINTER_ record;
    const PIOErr rc = ReadStoredRecord(Narrow(printerName.Text(), "?"), record, __func__);
    if (rc != PIOErr::OK) return rc;
    const zelko::String stored = WidenText(record.address, sizeof record.address);
    if (stored.empty()) return PIOErr::NoData;
    address = stored;
    return PIOErr::OK;
}

void IPrinterLibrary::Terminate() {
    std::lock_guard<std::mutex> lock(HandleListMutex());
    PIF_Terminate();
}

}  // namespace printerIO
