// fuzz-links: families_h41
// The H41 printer's media answers: a default-media reply matched by the
// family's catalogue, and media parameter records decoded into bank and
// default media objects by the family's items. Nothing may read outside the
// bytes; a matched default-media block is never longer than 30 bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PrinterLib/MediaInfoParser.h"
#include "PrinterLib/MediaItem.h"
#include "escp/FieldName.h"
#include "families/h41/EscpCommandSpecH41.h"
#include "families/h41/FamilyH41.h"
#include "families/h41/MediaTablesH41.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly size bytes, so reading past it is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const PrinterLib::MediaTables& tables = PrinterLib::MediaTablesH41();

    static const PrinterLib::FamilyH41 family;
    static const ESCP::EscpCommandSpecH41 spec(family.BankCount());
    auto pack = spec.DefaultMediaInfo();
    if (pack.ParseReply(bytes) == ReplyResult::OK) {
        const auto block = pack.GetMatchedReply()->GetObj<std::vector<unsigned char>>(
            ESCP::EscpArray(ESCP::FieldName::kReplyField, 0));
        if (block.size() != 30) __builtin_trap();
        picojson::object defaults;
        PrinterLib::ReadMediaItems(tables.defaults,
                                   PrinterLib::MediaInfoParser().Parse(block.data(), block.size()),
                                   defaults);
    }
    auto list = spec.MediaInfo();
    list.ParseReply(bytes);

    picojson::object bank;
    PrinterLib::ReadMediaItems(
        tables.bank, PrinterLib::MediaInfoParser().Parse(bytes.data(), bytes.size()), bank);
    return 0;
}
