#include "families/h41/EscpCommandSpecH41.h"

#include "escp/FieldName.h"

namespace ESCP {

namespace {

using namespace Wire;
namespace Field = FieldName;
using Byte = EscpValueElementBase<unsigned char>;

constexpr unsigned char kRead = 0x01;
constexpr unsigned char kWrite = 0x00;

constexpr unsigned char kMediaFunction = 0x1B;
constexpr unsigned char kPrinterInfoFunction = 0x36;
constexpr unsigned char kDefaultMediaSection = 0x11;
constexpr unsigned char kMediaListSelector = 0x5D;
constexpr unsigned char kWarningFunction = 0x50;
constexpr unsigned char kInkCartridgeFunction = 0x51;

// The media name follows the parameters as item 23h of 60 (3Ch) bytes.
constexpr unsigned char kMediaNameItem = 0x23;
constexpr unsigned char kMediaNameSize = 0x3C;
// The media list always reports fifty banks.
constexpr unsigned char kMediaListCount = 50;
constexpr std::size_t kDefaultMediaBlock = 30;

constexpr auto kEx = D4::kExtended;
constexpr auto kExReply = Reply::Prefix(D4::kExtended);
constexpr auto kT = Reply::kTerminator;

// A status query "ex" 05 00 01 00 00 00 [function], answered by two count
// bytes, which nothing reads, and the field up to the end. The refusal with
// the header would fit the answer with "N" and "A" as the count bytes and
// an empty field, so the refusals are tried first.
EscpPack<D4Define> StatusQuery(unsigned char function, ElementName field) {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x05, 0x00, kRead, 0x00, 0x00, 0x00, function),
        ReplyDefine(ReplyResult::NA, Reply::kBdc, kBlank, Reply::kPs, kCrLf,
                    Join(kExReply, Reply::kNa), kT),
        ReplyDefine(ReplyResult::NA, Join(kExReply, Reply::kNa), kT),
        ReplyDefine(ReplyResult::OK, Reply::kBdc, kBlank, Reply::kPs, kCrLf, kExReply,
                    Byte(Field::kNL, 0), Byte(Field::kNH, 0), EscpArray(field, 0), kT));
}

}  // namespace

EscpPack<RemoteDefine> EscpCommandSpecH41::PaperPath() const { NoSuchCommand(__func__); }

EscpPack<RemoteDefine> EscpCommandSpecH41::CleanHeadExtended() const {
    return EscpPack<RemoteDefine>(
        RemoteDefine(0, Remote::kCleaning, 0x04, 0x00, 0x00, Byte(Field::kM1, 0), 0x00, 0x00));
}

EscpPack<RemoteDefine> EscpCommandSpecH41::Cleaning() const { return CleanHeadExtended(); }

EscpPack<D4Define> EscpCommandSpecH41::Preheat() const {
    EscpPack<D4Define> pack = EscpCommandSpec::Preheat();
    pack.AppendReply(HeaderBusyReply());
    pack.AppendReply(BareBusyReply());
    return pack;
}

EscpPack<D4Define> EscpCommandSpecH41::WriteMediaParameter() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, EscpLength(Field::kNLnH, 2), kWrite, 0x00, 0x00, 0x00, kMediaFunction,
                 0x00, Byte(Field::kM2, 0), 0x00, EscpArray(Field::kParameterField, 0),
                 kMediaNameItem, kMediaNameSize, EscpArray(Field::kName, kMediaNameSize)),
        OkReply(), HeaderNaReply(), BareNaReply(), HeaderBusyReply(), BareBusyReply());
}

EscpPack<D4Define> EscpCommandSpecH41::MediaFeedAdjustment() const { NoSuchCommand(__func__); }

EscpPack<D4Define> EscpCommandSpecH41::MediaInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x08, 0x00, kRead, 0x00, 0x00, 0x00, kMediaFunction, 0x00, 0x00,
                 kMediaListSelector),
        HeaderReply(ReplyResult::OK, kExReply, 0x00, 0x00, kMediaListSelector, kMediaListCount,
                    0x00, EscpArray(Field::kMediaReplyField, 0), kT),
        HeaderNaReply(), BareNaReply());
}

// The block goes by the common form's field name, under which the default
// media are read. The header refusal would fit the answer with "NA" as its
// count; the refusals are tried first.
EscpPack<D4Define> EscpCommandSpecH41::DefaultMediaInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x07, 0x00, kRead, 0x00, 0x00, 0x00, kPrinterInfoFunction,
                 kDefaultMediaSection, Byte(Field::kM2, 0)),
        HeaderReply(ReplyResult::NA, kExReply, EscpArray(Field::kM1M2, 4), Reply::kNa, kT),
        BareNaReply(),
        HeaderReply(ReplyResult::OK, kExReply, Byte(Field::kM1, 0), Byte(Field::kM2, 0),
                    EscpArray(Field::kNdLndH, 2), EscpArray(Field::kReplyField, kDefaultMediaBlock),
                    kT));
}

EscpPack<D4Define> EscpCommandSpecH41::InkSlotState() const { NoSuchCommand(__func__); }

EscpPack<D4Define> EscpCommandSpecH41::QueryWarningInformation() const {
    return StatusQuery(kWarningFunction, Field::kWarningInformation);
}

EscpPack<D4Define> EscpCommandSpecH41::QueryInkCartridgeInfo() const {
    return StatusQuery(kInkCartridgeFunction, Field::kInkCartridgeInfo);
}

}  // namespace ESCP
