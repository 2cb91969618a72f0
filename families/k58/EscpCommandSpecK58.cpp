#include "families/k58/EscpCommandSpecK58.h"

#include <cstddef>

#include "escp/FieldName.h"

namespace ESCP {

namespace {

using namespace Wire;
using namespace Wire::Extended;
namespace Field = FieldName;
using Byte = EscpValueElementBase<unsigned char>;

constexpr auto kServiceValue = MakeText("SV");
// The media function's sub-command that copies a bank's adjustment.
constexpr unsigned char kCopyAdjustment = 0x10;
// The default media blocks of the two models.
constexpr std::size_t kDefaultsK58 = 75;
constexpr std::size_t kDefaultsK63 = 69;

constexpr auto kExReply = Reply::Prefix(D4::kExtended);
constexpr auto kT = Reply::kTerminator;
// The count of an ink slot answer without states.
constexpr unsigned char kNoStates = 0x00;

}  // namespace

EscpPack<RemoteDefine> EscpCommandSpecK58::Cleaning() const {
    return CleaningForm(SendOption::kTunnel);
}

EscpPack<RemoteDefine> EscpCommandSpecK58::CleanHeadExtended() const {
    return ExtendedCleaningForm();
}

EscpPack<RemoteDefine> EscpCommandSpecK58::RemoteSV() const {
    return EscpPack<RemoteDefine>(RemoteDefine(SendOption::kTunnel, kServiceValue, 0x00, 0x00));
}

EscpPack<D4Define> EscpCommandSpecK58::Preheat() const {
    auto pack = EscpCommandSpec::Preheat();
    pack.AppendReply(BareNaReply());
    pack.AppendReply(HeaderBusyReply());
    pack.AppendReply(BareBusyReply());
    return pack;
}

EscpPack<D4Define> EscpCommandSpecK58::WriteMediaParameter() const {
    return NamedParameterWriteForm(Extended::kMediaNameSize);
}

EscpPack<D4Define> EscpCommandSpecK58::CopyMediaAdjustment() const {
    return EscpPack<D4Define>(
        D4Define(0, D4::kExtended, 0x08, 0x00, kWrite, 0x00, 0x00, 0x00, kMediaFunction,
                 kCopyAdjustment, Byte(Field::kM2, 0), Byte(Field::kM3, 0)),
        OkReply(), HeaderNaReply(), BareNaReply());
}

EscpPack<D4Define> EscpCommandSpecK58::PrinterInfoBlock() const {
    return PrinterInfoBlockForm(kInformationSection);
}

EscpPack<D4Define> EscpCommandSpecK58::DefaultMediaInfo() const {
    return DefaultMediaForm(kDefaultsK58);
}

EscpPack<D4Define> EscpCommandSpecK58::GetDefaultMediaParametersK63() const {
    return DefaultMediaForm(kDefaultsK63);
}

// A refusal that echoes four bytes would fit an answer of two counts and
// states, so it is tried before the answers. The answer without states,
// whose count is a literal 0, is tried before that refusal, which it would
// fit too (a reply that ends early fits a form whose rest is literal); it
// fits only a whole reply of its own length, as a refusal whose echo is 00
// 00 ";" FF starts with that answer. The last answer's count need not be
// the states that follow: the reader cuts it to them.
EscpPack<D4Define> EscpCommandSpecK58::InkSlotState() const {
    return EscpPack<D4Define>(
        EscpCommandSpec::InkSlotState().GetRequest(), HeaderNaReply(), BareNaReply(),
        HeaderReply(ReplyResult::OK, kExReply, Byte(Field::kN0, 0), kNoStates, kT)
            .WholeReplyOnly(),
        HeaderReply(ReplyResult::NA, kExReply, EscpArray(Field::kM1M2, 4), Reply::kNa, kT),
        HeaderReply(ReplyResult::OK, kExReply, Byte(Field::kN0, 0), Byte(Field::kN1, 0),
                    EscpArray(Field::kReplyField, 0), kT));
}

}  // namespace ESCP
