#include "families/h41/EscpCommandSpecH41.h"

#include <cstddef>

#include "escp/FieldName.h"

namespace ESCP {

namespace {

using namespace Wire;
using Extended::kRead;
namespace Field = FieldName;
using Byte = EscpValueElementBase<unsigned char>;

constexpr unsigned char kWarningFunction = 0x50;
constexpr unsigned char kInkCartridgeFunction = 0x51;

constexpr std::size_t kDefaultMediaBlock = 30;

constexpr auto kEx = D4::kExtended;
constexpr auto kExReply = Reply::Prefix(D4::kExtended);
constexpr auto kT = Reply::kTerminator;

}  // namespace

EscpPack<RemoteDefine> EscpCommandSpecH41::PaperPath() const { NoSuchCommand(__func__); }

EscpPack<RemoteDefine> EscpCommandSpecH41::CleanHeadExtended() const {
    return ExtendedCleaningForm();
}

EscpPack<RemoteDefine> EscpCommandSpecH41::Cleaning() const { return CleanHeadExtended(); }

EscpPack<D4Define> EscpCommandSpecH41::Preheat() const {
    EscpPack<D4Define> pack = EscpCommandSpec::Preheat();
    pack.AppendReply(HeaderBusyReply());
    pack.AppendReply(BareBusyReply());
    return pack;
}

EscpPack<D4Define> EscpCommandSpecH41::WriteMediaParameter() const {
    return NamedParameterWriteForm(Extended::kMediaNameSize);
}

EscpPack<D4Define> EscpCommandSpecH41::MediaFeedAdjustment() const { NoSuchCommand(__func__); }

// The block goes by the common form's field name, under which the default
// media are read.
EscpPack<D4Define> EscpCommandSpecH41::DefaultMediaInfo() const {
    return DefaultMediaForm(kDefaultMediaBlock);
}

EscpPack<D4Define> EscpCommandSpecH41::InkSlotState() const { NoSuchCommand(__func__); }

// A status query "ex" 05 00 01 00 00 00 [function], answered by two count
// bytes, which nothing reads, and the field up to the end. The refusal with
// the header would fit the answer with "N" and "A" as the count bytes and
// an empty field, so the refusals are tried first.
EscpPack<D4Define> EscpCommandSpecH41::StatusQuery(unsigned char function, ElementName field) {
    return EscpPack<D4Define>(D4Define(0, kEx, 0x05, 0x00, kRead, 0x00, 0x00, 0x00, function),
                              HeaderNaReply(), BareNaReply(),
                              HeaderReply(ReplyResult::OK, kExReply, Byte(Field::kNL, 0),
                                          Byte(Field::kNH, 0), EscpArray(field, 0), kT));
}

EscpPack<D4Define> EscpCommandSpecH41::QueryWarningInformation() const {
    return StatusQuery(kWarningFunction, Field::kWarningInformation);
}

EscpPack<D4Define> EscpCommandSpecH41::QueryInkCartridgeInfo() const {
    return StatusQuery(kInkCartridgeFunction, Field::kInkCartridgeInfo);
}

}  // namespace ESCP
