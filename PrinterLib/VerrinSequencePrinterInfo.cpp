// Printer information: static information, firmware version, information file.
#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <system_error>

#include "PrinterLib/LittleEndian.h"
#include "PrinterLib/PrinterInfoPayload.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/VerrinSequence.h"
#include "messaging/JsonKeyConstants.h"
#include "support/CaughtException.h"
#include "support/FileDescriptor.h"
#include "support/Logger.h"

namespace PrinterLib {

namespace {

using ByteField = ESCP::EscpValueElementBase<unsigned char>;
using Bytes = std::vector<unsigned char>;

// The chunk size asked for, the most one answer carries.
constexpr unsigned kChunkSize = 0xFE;
// The file's permissions before the umask: the management program reads it.
constexpr mode_t kInfoFileMode = 0644;

std::uint32_t LittleEndian32(const Bytes& bytes) {
    return static_cast<std::uint32_t>(ReadLittleEndian(bytes.data(), bytes.size()));
}

void SetChunkOffset(ESCP::D4Define& request, std::uint32_t offset) {
    request.SetObj<unsigned char>(ByteField(FieldName::kN1, 0), static_cast<unsigned char>(offset));
    request.SetObj<unsigned char>(ByteField(FieldName::kN2, 0),
                                  static_cast<unsigned char>(offset >> 8));
    request.SetObj<unsigned char>(ByteField(FieldName::kN3, 0),
                                  static_cast<unsigned char>(offset >> 16));
    request.SetObj<unsigned char>(ByteField(FieldName::kN4, 0),
                                  static_cast<unsigned char>(offset >> 24));
}

// The new information file, never one that is there already (a link
// included). FileAlreadyExists or WriteFile when it cannot be made.
PIOErr CreateInfoFile(const std::string& path, zelko::FileDescriptor& file) {
    file = zelko::FileDescriptor::OpenNoFollow(path, O_WRONLY | O_CREAT | O_EXCL, kInfoFileMode);
    if (file.IsOpen()) return PIOErr::OK;
    return errno == EEXIST ? PIOErr::FileAlreadyExists : PIOErr::WriteFile;
}

// Copies one section, chunk by chunk, to the end of file. OK once the
// section's total is reached; a chunk at another offset, or one that
// carries nothing, ends it with Sequence (a printer repeating itself would
// otherwise be asked for ever). Write errors throw std::system_error.
PIOErr CopySection(printerIO::PrinterIOFacade& io, ESCP::EscpPack<ESCP::D4Define>& pack,
                   unsigned char section, const zelko::FileDescriptor& file,
                   const std::string& path) {
    pack.GetRequest().SetObj<unsigned char>(ByteField(FieldName::kM1, 0), section);
    std::uint32_t expected = 0;
    SetChunkOffset(pack.GetRequest(), expected);
    ExchangeTexts texts;
    texts.matchError = "error ";
    while (true) {
        EscpCommand reply;
        const PIOErr rc =
            ExchangeMatched(io, pack, LogSite{"GatherPrinterInfo", __LINE__}, reply, texts);
        if (rc != PIOErr::OK) return rc;
        ESCP::ReplyDefine& chunk = *pack.GetMatchedReply();
        const std::uint32_t total =
            LittleEndian32(chunk.GetObj<Bytes>(ESCP::EscpArray(FieldName::kS1To4, 0)));
        const std::uint32_t offset =
            LittleEndian32(chunk.GetObj<Bytes>(ESCP::EscpArray(FieldName::kO1To4, 0)));
        const Bytes data = chunk.GetObj<Bytes>(ESCP::EscpArray(FieldName::kD, 0));
        if (offset != expected) return PIOErr::Sequence;
        file.WriteAll(reinterpret_cast<const char*>(data.data()), data.size(), path);
        expected += static_cast<std::uint32_t>(data.size());
        if (expected >= total) return PIOErr::OK;
        if (data.empty()) return PIOErr::Sequence;
        SetChunkOffset(pack.GetRequest(), expected);
    }
}

}  // namespace

PIOErr VerrinSequence::GatherPrinterInfo(Io& io, const PrinterInfo&, Spec& spec, const Params& in,
                                         picojson::object&) {
    const std::string* path = FindJsonString(in, JsonKey::filepath);
    // A NUL would make the system open a shorter path than the one asked.
    if (path == nullptr || path->find('\0') != std::string::npos) return PIOErr::BadArguments;
    auto pack = spec.PrinterInfoBlock();
    pack.GetRequest().SetObj<unsigned char>(ByteField(FieldName::kML, 0), kChunkSize & 0xFF);
    pack.GetRequest().SetObj<unsigned char>(ByteField(FieldName::kMH, 0), kChunkSize >> 8);
    zelko::FileDescriptor file;
    PIOErr rc = CreateInfoFile(*path, file);
    if (rc != PIOErr::OK) return rc;
    try {
        for (unsigned char section : GetFamily().PrinterInfoSections()) {
            rc = CopySection(io, pack, section, file, *path);
            if (rc != PIOErr::OK) return rc;
        }
        const std::vector<std::uint8_t> payload = BuildPrinterInfoPayload();
        file.WriteAll(reinterpret_cast<const char*>(payload.data()), payload.size(), *path);
        return PIOErr::OK;
    } catch (const std::system_error&) {
        return ZLOG_CURRENT_EXCEPTION(PIOErr::WriteFile);
    } catch (...) {
        // The file is incomplete; a define that does not fit its reply is a
        // program fault, answered as such.
        return ZLOG_CURRENT_EXCEPTION(PIOErr::PrinterReply);
    }
}

PIOErr VerrinSequence::GetFirmVersionString(Io& io, Spec& spec, std::string& version) {
    auto pack = spec.FirmwareVersion();
    ExchangeTexts texts;
    texts.sendError = "getting firm version failed: ";
    texts.matchError = "parsing firm version failed: ";
    EscpCommand reply;
    const PIOErr rc = ExchangeMatched(io, pack, SEQUENCE_SITE, reply, texts);
    if (rc != PIOErr::OK) return rc;
    const Bytes text =
        pack.GetMatchedReply()->GetObj<Bytes>(ESCP::EscpArray(FieldName::kFirmwareVersion, 0));
    version.assign(text.begin(), text.end());
    return PIOErr::OK;
}

PIOErr VerrinSequence::GatherPrinterStaticInfo(Io& io, PrinterInfo& info, Spec& spec, const Params&,
                                               picojson::object& out) {
    zelko::String model = info.GetModelName();
    if (model.empty()) {
        const PIOErr rc = io.GetDeviceIDString(model);
        if (rc != PIOErr::OK) {
            ZLOG("GetDeviceIDString error: ", rc);
            return rc;
        }
        info.SetModelName(model);
    }
    SetJsonValue(out, JsonKey::modelName, model.ToUtf8());

    const std::string oldVersion = info.GetFirmVersion().ToUtf8();
    std::string version;
    PIOErr rc = GetFirmVersionString(io, spec, version);
    if (rc != PIOErr::OK) {
        ZLOG("GetFirmVersionString error: ", rc);
        return rc;
    }
    info.SetFirmVersion(zelko::String(version));
    SetJsonValue(out, JsonKey::firmVersion, version);
    // Default media belong to a firmware: a new one makes them be read again.
    if (version != oldVersion) info.SetValue(JsonKey::baseMedia, picojson::object());

    zelko::String region = info.GetRegionID();
    if (region.empty()) {
        rc = io.GetDeviceRegionString(region);
        if (rc != PIOErr::OK) {
            ZLOG("GetDeviceRegionString error: ", rc);
            return rc;
        }
        info.SetRegionID(region);
    }
    SetJsonValue(out, JsonKey::regionID, region.ToUtf8());

    zelko::String address;
    rc = io.GetIPAddressString(address);
    if (rc == PIOErr::OK) {
        info.SetIPAddress(address);
        SetJsonValue(out, JsonKey::ipv4, address.ToUtf8());
    } else if (rc == PIOErr::PrinterNotSupported) {
        info.SetIPAddress(zelko::String());
        SetJsonValue(out, JsonKey::ipv4, picojson::value());
    } else {
        ZLOG("GetIPAddressString error: ", rc);
    }
    return PIOErr::OK;
}

PIOErr VerrinSequence::GatherFirmVersion(Io& io, PrinterInfo& info, Spec& spec) {
    std::string version;
    if (GetFirmVersionString(io, spec, version) == PIOErr::OK) {
        info.SetFirmVersion(zelko::String(version));
    }
    zelko::String region;
    if (info.GetRegionID().empty() && io.GetDeviceRegionString(region) == PIOErr::OK) {
        info.SetRegionID(region);
    }
    return PIOErr::OK;
}

}  // namespace PrinterLib
