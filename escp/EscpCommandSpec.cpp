#include "escp/EscpCommandSpec.h"

#include <cstdint>

#include "support/Logger.h"

namespace ESCP {

namespace {

using namespace Wire;
using Byte = EscpValueElementBase<unsigned char>;

// Send options carried by the plain ESC/P commands and by the inquiry.
constexpr std::uint64_t kEscpFlags = 0x01;
constexpr std::uint64_t kInquiryFlags = 0x10;

// The first data byte of an "ex" command: reading or changing.
constexpr unsigned char kRead = 0x01;
constexpr unsigned char kWrite = 0x00;

// Function codes of the "ex" commands.
constexpr unsigned char kLongTermFunction = 0x4A;
constexpr unsigned char kPreheatFunction = 0x39;
constexpr unsigned char kMediaFunction = 0x1B;
constexpr unsigned char kSelectMediaFunction = 0x1C;
constexpr unsigned char kInitializeMediaFunction = 0x1E;
constexpr unsigned char kErrorFunction = 0x40;
constexpr unsigned char kPrinterInfoFunction = 0x36;
constexpr unsigned char kInkSlotFunction = 0x47;
constexpr unsigned char kFriendlyNameFunction = 0x4B;

constexpr auto kEx = D4::kExtended;
constexpr auto kExReply = Reply::Prefix(D4::kExtended);
constexpr auto kExOk = Join(kExReply, Reply::kOk);
constexpr auto kExNa = Join(kExReply, Reply::kNa);
constexpr auto kDigitsZero = MakeText("00");
constexpr auto kEx00 = Join(kExReply, kDigitsZero);
constexpr auto kEx00Na = Join(kEx00, Reply::kNa);
constexpr auto kViReply = Reply::Prefix(D4::kVersion);
constexpr auto kVi00 = Join(kViReply, kDigitsZero, kColon);
constexpr auto kVi00Na = Join(kVi00, Reply::kNa);
constexpr auto kViNa = Join(kViReply, Reply::kNa);
constexpr auto kJiReply = Reply::Prefix(D4::kJobInfo);
constexpr auto kJiNa = Join(kJiReply, Reply::kNa);
constexpr auto kTiReply = Reply::Prefix(D4::kTime);
constexpr auto kSsReply = Reply::Prefix(D4::kStatusSheet);
constexpr auto kDiNa = Join(Reply::Prefix(D4::kDeviceId), Reply::kNa);
constexpr auto kInquiryReply = Reply::Prefix(Remote::kInquiry);
constexpr auto kT = Reply::kTerminator;

}  // namespace

ReplyDefine EscpCommandSpec::OkReply() { return ReplyDefine(ReplyResult::OK, kExOk, kT); }

ReplyDefine EscpCommandSpec::HeaderNaReply() {
    return ReplyDefine(ReplyResult::NA, Reply::kBdc, kBlank, Reply::kPs, kCrLf, kExNa, kT);
}

ReplyDefine EscpCommandSpec::BareNaReply() { return ReplyDefine(ReplyResult::NA, kExNa, kT); }

EscpPack<EscpDefine> EscpCommandSpec::InitializePrinter() const {
    return EscpPack<EscpDefine>(EscpDefine(kEscpFlags, kCr, kLf, kFf, kEsc, Escp::kInitialize));
}

EscpPack<EscpDefine> EscpCommandSpec::EnterRemoteMode() const {
    return EscpPack<EscpDefine>(EscpDefine(kEscpFlags, kEsc, Remote::kEnter, Remote::kEnterCount,
                                           0x00, 0x00, Remote::kEnterKeyword));
}

EscpPack<RemoteDefine> EscpCommandSpec::ExitRemoteMode() const {
    return EscpPack<RemoteDefine>(RemoteDefine(0, kEsc, Remote::kExit, 0x00, 0x00));
}

EscpPack<RemoteDefine> EscpCommandSpec::JobAttribute() const {
    return EscpPack<RemoteDefine>(RemoteDefine(0, Remote::kJobAttribute, EscpLength("nLnH", 2),
                                               0x00, 0x00, EscpArray("attribute field", 0)));
}

EscpPack<RemoteDefine> EscpCommandSpec::PaperPath() const {
    return EscpPack<RemoteDefine>(
        RemoteDefine(0, Remote::kPaperPath, 0x03, 0x00, 0x00, 0x03, 0x00));
}

EscpPack<RemoteDefine> EscpCommandSpec::NozzleCheck() const {
    return EscpPack<RemoteDefine>(RemoteDefine(0, Remote::kNozzleCheck, 0x02, 0x00, 0x00, 0x00));
}

EscpPack<RemoteDefine> EscpCommandSpec::Cleaning() const {
    return EscpPack<RemoteDefine>(
        RemoteDefine(0, Remote::kCleaning, 0x02, 0x00, 0x00, Byte("m1", 0)));
}

EscpPack<RemoteDefine> EscpCommandSpec::Inquiry() const {
    return EscpPack<RemoteDefine>(
        RemoteDefine(kInquiryFlags, Remote::kInquiry, EscpLength("nLnH", 2), 0x01,
                     EscpArray("chr-str", 0)),
        HeaderReply(ReplyResult::OK, kInquiryReply, EscpArray("reply-chr-str", 0), kT));
}

EscpPack<D4Define> EscpCommandSpec::LongTermInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x06, 0x00, kRead, 0x00, 0x00, 0x00, kLongTermFunction, 0xC0),
        HeaderReply(ReplyResult::OK, kExReply, 0xC0, Byte("nL", 0), Byte("nH", 0), 0x00,
                    EscpArray("d1-4", 4), 0x01, EscpArray("d5-8", 4), 0x02, EscpArray("d9-12", 4),
                    kT),
        BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::DeviceID() const {
    using namespace DeviceId;
    return EscpPack<D4Define>(
        D4Define(0, D4::kDeviceId, 0x01, 0x00, 0x01),
        ReplyDefine(ReplyResult::OK, kHeaderTag, kBlank, kHeaderId, kCrLf,
                    Join(kManufacturer, kMaker, kSemicolon), kCommandSet, EscpArray("commands", 0),
                    kSemicolon, kModel, EscpArray("model", 0), kSemicolon,
                    Join(kClass, kPrinterClass, kSemicolon), Join(kDescription, kMaker), kBlank,
                    EscpArray("Model Name", 0), kSemicolon, kCompatibleId, EscpArray("cid", 0),
                    kSemicolon, kRegion, EscpArray("rid", 0), kSemicolon, kDds, EscpArray("dds", 0),
                    kSemicolon),
        ReplyDefine(ReplyResult::NA, kDiNa, kT));
}

// A refusal "vi:00:NA" would also fit the answers as version "NA", so every
// refusal, with the header and without, is tried first.
EscpPack<D4Define> EscpCommandSpec::FirmwareVersion() const {
    return EscpPack<D4Define>(
        D4Define(0, D4::kVersion, 0x01, 0x00, 0x00), HeaderReply(ReplyResult::NA, kVi00Na, kT),
        ReplyDefine(ReplyResult::NA, kVi00Na, kT), ReplyDefine(ReplyResult::NA, kViNa, kT),
        HeaderReply(ReplyResult::OK, kVi00, EscpArray("firmwareversion", 0), kT),
        ReplyDefine(ReplyResult::OK, kVi00, EscpArray("firmwareversion", 0), kT));
}

EscpPack<D4Define> EscpCommandSpec::JobInfo() const {
    return EscpPack<D4Define>(D4Define(0, D4::kJobInfo, 0x03, 0x00, 0x00, 0x00, Byte("m3", 0)),
                              HeaderReply(ReplyResult::OK, kJiReply, 0x00, 0x00, Byte("m3", 0),
                                          EscpArray("reply field", 0), kT),
                              HeaderReply(ReplyResult::NA, kJiReply, Reply::kNa, kT),
                              ReplyDefine(ReplyResult::NA, kJiNa, kT));
}

EscpPack<D4Define> EscpCommandSpec::Preheat() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x06, 0x00, kWrite, 0x00, 0x00, 0x00, kPreheatFunction, 0x00), OkReply(),
        HeaderNaReply());
}

EscpPack<D4Define> EscpCommandSpec::WriteMediaParameter() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, EscpLength("nLnH", 2), kWrite, 0x00, 0x00, 0x00, kMediaFunction, 0x00,
                 Byte("m2", 0), 0x00, EscpArray("parameterField", 0)),
        OkReply(), HeaderNaReply(), BareNaReply());
}

// A header refusal would fit the answer with "NA" taken for two of its
// fields, so the refusals are tried first.
EscpPack<D4Define> EscpCommandSpec::ReadMediaParameter() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x08, 0x00, kRead, 0x00, 0x00, 0x00, kMediaFunction, 0x00, Byte("m2", 0),
                 0x00),
        HeaderNaReply(), BareNaReply(),
        HeaderReply(ReplyResult::OK, kExReply, Byte("mm1", 0), Byte("mm2", 0), Byte("mm3", 0),
                    Byte("nL", 0), Byte("nH", 0), EscpArray("replyField", 0), kT));
}

EscpPack<D4Define> EscpCommandSpec::MediaFeedAdjustment() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x10, 0x00, kWrite, 0x00, 0x00, 0x00, kMediaFunction, 0x00, Byte("m2", 0),
                 0x11, EscpArray("n1-4", 4), EscpArray("n5-8", 4)),
        OkReply(), HeaderNaReply(), BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::WriteMediaBackupData() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, EscpLength("nLnH", 2), kWrite, 0x00, 0x00, 0x00, kMediaFunction, 0x00,
                 Byte("m2", 0), 0x80, EscpArray("backupDataField", 0)),
        OkReply(), HeaderNaReply(), BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::ReadMediaBackupData() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x08, 0x00, kRead, 0x00, 0x00, 0x00, kMediaFunction, 0x00, Byte("m2", 0),
                 0x80),
        HeaderReply(ReplyResult::OK, kExReply, 0x00, Byte("mm2", 0), 0x80, Byte("nL", 0),
                    Byte("nH", 0), EscpArray("replyField", 0), kT),
        HeaderNaReply(), BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::MediaInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x08, 0x00, kRead, 0x00, 0x00, 0x00, kMediaFunction, 0x00, 0x00, 0x5D),
        HeaderReply(ReplyResult::OK, kExReply, 0x00, 0x00, 0x5D, Byte("nL", 0), Byte("nH", 0),
                    EscpArray("replyField", 0), kT),
        HeaderNaReply(), BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::SelectMedia() const {
    return EscpPack<D4Define>(D4Define(0, kEx, 0x07, 0x00, kWrite, 0x00, 0x00, 0x00,
                                       kSelectMediaFunction, Byte("m1", 0), Byte("m2", 0)),
                              OkReply(), HeaderNaReply(), BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::InitializeMedia() const {
    return EscpPack<D4Define>(D4Define(0, kEx, 0x07, 0x00, kWrite, 0x00, 0x00, 0x00,
                                       kInitializeMediaFunction, 0x00, Byte("m2", 0)),
                              OkReply(), HeaderNaReply(), BareNaReply());
}

// The answer's last field takes every byte, so a refusal "ex:00NA" would fit
// it; the refusals are tried first.
EscpPack<D4Define> EscpCommandSpec::ErrorInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x06, 0x00, kRead, 0x00, 0x00, 0x00, kErrorFunction, 0x00),
        HeaderReply(ReplyResult::NA, kEx00Na, kT), ReplyDefine(ReplyResult::NA, kEx00Na, kT),
        HeaderReply(ReplyResult::OK, kEx00, Byte("d0", 0), EscpArray("d", 0)));
}

EscpPack<D4Define> EscpCommandSpec::PrinterInfoBlock() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x0C, 0x00, kRead, 0x00, 0x00, 0x00, kPrinterInfoFunction, Byte("m1", 0),
                 Byte("mL", 0), Byte("mH", 0), Byte("n1", 0), Byte("n2", 0), Byte("n3", 0),
                 Byte("n4", 0)),
        HeaderReply(ReplyResult::OK, kExReply, Byte("m1", 0), EscpArray("s1-4", 4),
                    EscpArray("o1-4", 4), EscpArray("ndLndH", 2), 0x3A,
                    EscpArray("d", EscpArray::CountedBy("ndLndH"))),
        HeaderNaReply(), BareNaReply());
}

// A header refusal would fit the answer with "NA" as its data; the refusals
// are tried first.
EscpPack<D4Define> EscpCommandSpec::DefaultMediaInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x07, 0x00, kRead, 0x00, 0x00, 0x00, kPrinterInfoFunction, 0x11,
                 Byte("m2", 0)),
        HeaderReply(ReplyResult::NA, kExReply, EscpArray("m1m2", 4), Reply::kNa, kT), BareNaReply(),
        HeaderReply(ReplyResult::OK, kExReply, Byte("m1", 0), Byte("m2", 0), EscpArray("ndLndH", 2),
                    EscpArray("reply field", 0), kT));
}

// The header refusal would fit the answer with "N" and "A" as its two
// bytes, so it is expected too, and tried first.
EscpPack<D4Define> EscpCommandSpec::InkSlotState() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x05, 0x00, kRead, 0x00, 0x00, 0x00, kInkSlotFunction), HeaderNaReply(),
        BareNaReply(),
        HeaderReply(ReplyResult::OK, kExReply, Byte("n0", 0), Byte("n1", 0),
                    EscpArray("reply field", EscpArray::CountedBy("n1")), kT));
}

EscpPack<D4Define> EscpCommandSpec::FriendlyName() const {
    return EscpPack<D4Define>(D4Define(0, kEx, 0x43, 0x00, kWrite, 0x00, 0x00, 0x00,
                                       kFriendlyNameFunction, 0x01, EscpArray("name", 60), 0x00),
                              OkReply(), HeaderNaReply(), BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::ClockSetting() const {
    return EscpPack<D4Define>(
        D4Define(0, D4::kTime, 0x08, 0x00, 0x00, EscpArray("YYYY", 2), Byte("MM", 0), Byte("DD", 0),
                 Byte("hh", 0), Byte("mm", 0), Byte("ss", 0)),
        ReplyDefine(ReplyResult::OK, Join(kTiReply, Reply::kOk), kT),
        ReplyDefine(ReplyResult::NA, Reply::kBdc, kBlank, Reply::kPs, kCrLf,
                    Join(kTiReply, Reply::kNa), kT),
        ReplyDefine(ReplyResult::NA, Join(kTiReply, Reply::kNa), kT),
        ReplyDefine(ReplyResult::BUSY, Join(kTiReply, Reply::kBusy), kT));
}

EscpPack<D4Define> EscpCommandSpec::StatusSheetData() const {
    return EscpPack<D4Define>(D4Define(0, D4::kStatusSheet, 0x02, 0x00, 0x01, Byte("m2", 0)),
                              HeaderReply(ReplyResult::OK, kSsReply, 0x01, Byte("m2", 0),
                                          EscpLength("nLnH", 2), EscpArray("reply field", 0), kT),
                              ReplyDefine(ReplyResult::NA, Join(kSsReply, Reply::kNa), kT));
}

std::unique_ptr<EscpCommandSpec> EscpCommandSpec::Create(const CatalogueMaker& family,
                                                         const std::string& model) {
    if (!family.AcceptsModel(model)) return nullptr;
    try {
        return family.NewCatalogue();
    } catch (...) {
        ZLOG("command spec create failed: ", model);
        return nullptr;
    }
}

}  // namespace ESCP
