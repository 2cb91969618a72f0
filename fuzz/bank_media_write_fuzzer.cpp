// fuzz-links: families_k47
// A media-settings request comes from the management program: its banks
// are decoded whole, "MediaTable" Base64 included, before anything is
// sent. Decoding must never crash, and what it accepts must be banks of
// the family in order, each parameter write whole items.
#include <picojson.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "PrinterLib/BankMediaWrite.h"
#include "families/k47/MediaTablesK47.h"

namespace {

constexpr int kBanks = 50;

void CheckItems(const std::vector<unsigned char>& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 2 || bytes.size() - at - 2 < bytes[at + 1]) __builtin_trap();
        at += 2 + bytes[at + 1];
    }
}

void Decode(const picojson::object& request) {
    if (!PrinterLib::BankMediaWrite::HasOnlyBankMembers(request, kBanks)) return;
    for (const PrinterLib::MediaTables* tables :
         {&PrinterLib::MediaTablesK4700(), &PrinterLib::MediaTablesD4700()}) {
        std::vector<PrinterLib::BankMediaWrite> writes;
        if (PrinterLib::BankMediaWrite::Decode(request, kBanks, *tables, writes) != PIOErr::OK) {
            continue;
        }
        int last = 0;
        for (const PrinterLib::BankMediaWrite& write : writes) {
            if (write.bank <= last || write.bank > kBanks) __builtin_trap();
            last = write.bank;
            CheckItems(write.parameters);
            for (const auto& single : write.separate) CheckItems(single);
        }
    }
}

// A bank complete but for its backup data, which the input supplies.
picojson::object BankWithTable(const std::string& table) {
    picojson::value bank;
    picojson::parse(bank, R"({"BaseMedia": 1, "PlatenGap": 2, "DryTime": 3, "Tension": 4,
        "PaperSuction": 5, "RemoveSkew": 6, "AfterHeaterTemperature": 7, "MediaFeedSpeed": 8,
        "RollSetting": 9, "DryFeed": 10, "WindingUpTension": 11, "PressureRollerLoad": 12,
        "AvoidRubbing": 13, "PreventSticking": 14, "MediaName": "n", "MediaID": 15,
        "CarriageMovement": 16, "ColorShadingReduction": 17, "BlankAreaFeed": 18,
        "PrintMultipleLayers": 19})");
    bank.get<picojson::object>()["MediaTable"] = picojson::value(table);
    picojson::object request;
    request["1"] = bank;
    return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    picojson::value request;
    bool parsed = false;
    try {
        // The JSON library refuses a number beyond double's range by throwing.
        parsed = picojson::parse(request, text).empty();
    } catch (const std::overflow_error&) {
    }
    if (parsed && request.is<picojson::object>()) Decode(request.get<picojson::object>());
    Decode(BankWithTable(text));
    return 0;
}
