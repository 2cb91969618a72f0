#include "families/k27/CatalogueK27.h"

#include "escp/FieldName.h"

namespace ESCP {

namespace {

using namespace Wire;
using namespace Wire::Extended;
namespace Field = FieldName;
using Byte = EscpValueElementBase<unsigned char>;

constexpr auto kEx = D4::kExtended;
constexpr auto kExReply = Reply::Prefix(D4::kExtended);
constexpr auto kT = Reply::kTerminator;

// The media name closes a parameter write as item 23h of 60 bytes.
constexpr unsigned char kNameItem = 0x23;
constexpr unsigned char kNameLength = 60;
// The media list always counts ten banks.
constexpr unsigned char kMediaListCountL = 0x0A;
constexpr unsigned char kMediaListCountH = 0x00;
constexpr unsigned char kMediaListFunction = 0x5D;
constexpr std::size_t kDefaultMediaBlock = 28;
constexpr unsigned char kDefaultMediaSelector = 0x11;

}  // namespace

EscpPack<D4Define> CatalogueK27::WriteMediaParameter() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, EscpLength(Field::kNLnH, 2), kWrite, 0x00, 0x00, 0x00, kMediaFunction,
                 0x00, Byte(Field::kM2, 0), 0x00, EscpArray(Field::kParameterField, 0), kNameItem,
                 kNameLength, EscpArray(Field::kName, kNameLength)),
        OkReply(), HeaderNaReply(), BareNaReply(), HeaderBusyReply(), BareBusyReply());
}

EscpPack<D4Define> CatalogueK27::MediaInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x08, 0x00, kRead, 0x00, 0x00, 0x00, kMediaFunction, 0x00, 0x00,
                 kMediaListFunction),
        HeaderReply(ReplyResult::OK, kExReply, 0x00, 0x00, kMediaListFunction, kMediaListCountL,
                    kMediaListCountH, EscpArray(Field::kMediaReplyField, 0), kT),
        HeaderNaReply(), BareNaReply());
}

// The block is named as the common form's, whose items the default-media
// read decodes. A header refusal would fit the answer with "NA" as data;
// the refusals are tried first.
EscpPack<D4Define> CatalogueK27::DefaultMediaInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x07, 0x00, kRead, 0x00, 0x00, 0x00, kPrinterInfoFunction,
                 kDefaultMediaSelector, Byte(Field::kM2, 0)),
        HeaderReply(ReplyResult::NA, kExReply, EscpArray(Field::kM1M2, 4), Reply::kNa, kT),
        BareNaReply(),
        HeaderReply(ReplyResult::OK, kExReply, Byte(Field::kM1, 0), Byte(Field::kM2, 0),
                    EscpArray(Field::kNdLndH, 2), EscpArray(Field::kReplyField, kDefaultMediaBlock),
                    kT));
}

EscpPack<D4Define> CatalogueK27::Preheat() const { NoSuchCommand(__func__); }

EscpPack<D4Define> CatalogueK27::InkSlotState() const { NoSuchCommand(__func__); }

}  // namespace ESCP
