// fuzz-links: PrinterLib families_k58
// Arbitrary media parameter records through the K58 family's bank and
// default items (eleven and nine numbered values), and arbitrary default
// media answers through both models' reply forms. Nothing may read outside
// the record; every number read is what its bytes can hold.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PrinterLib/MediaInfoParser.h"
#include "PrinterLib/MediaItem.h"
#include "escp/FieldName.h"
#include "families/k58/EscpCommandSpecK58.h"
#include "families/k58/FamilyK58.h"
#include "families/k58/MediaTablesK58.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void ReadItems(const std::vector<PrinterLib::MediaItem>& items, int numbered,
               const std::vector<std::uint8_t>& record) {
    picojson::object out;
    PrinterLib::ReadMediaItems(
        items, PrinterLib::MediaInfoParser().Parse(record.data(), record.size()), out, numbered);
    for (const auto& [key, value] : out) {
        if (key == "MediaName") {
            Check(value.is<std::string>() && value.get<std::string>().size() <= record.size());
        } else if (key == "MediaID") {
            Check(value.get<double>() >= 0 && value.get<double>() <= 4294967295.0);
        } else {
            Check(value.get<double>() >= 0 && value.get<double>() <= 255);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy, so that reading past the record is caught.
    const std::vector<std::uint8_t> record(data, data + size);
    for (const PrinterLib::MediaTables* tables :
         {&PrinterLib::MediaTablesK58(), &PrinterLib::MediaTablesK63()}) {
        ReadItems(tables->bank, tables->numbered, record);
        ReadItems(tables->defaults, tables->numbered, record);
    }
    static const PrinterLib::FamilyK58 family;
    static const ESCP::EscpCommandSpecK58 spec(family.BankCount());
    for (auto pack : {spec.DefaultMediaInfo(), spec.GetDefaultMediaParametersK63()}) {
        if (pack.ParseReply(record) != ReplyResult::OK) continue;
        const std::vector<unsigned char> block =
            pack.GetMatchedReply()->GetObj<std::vector<unsigned char>>(
                ESCP::EscpArray(ESCP::FieldName::kReplyField, 0));
        Check(block.size() == 75 || block.size() == 69);
        ReadItems(PrinterLib::MediaTablesK58().defaults, 11, block);
    }
    return 0;
}
