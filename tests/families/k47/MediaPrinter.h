#pragma once

#include <picojson.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace mediatest {

using Command = std::vector<std::uint8_t>;
using Commands = std::vector<Command>;

// The media commands as the printer receives them.
inline Command MediaInfoCommand() {
    return {'e', 'x', 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x5D};
}
inline Command ReadParameters(std::uint8_t bank) {
    return {'e', 'x', 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, bank, 0x00};
}
inline Command ReadBackup(std::uint8_t bank) {
    return {'e', 'x', 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, bank, 0x80};
}
inline Command DefaultMedia(std::uint8_t number) {
    return {'e', 'x', 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x36, 0x11, number};
}
inline Command Initialize(std::uint8_t flaggedBank) {
    return {'e', 'x', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, flaggedBank};
}
inline Command Select(std::uint8_t bank) {
    return {'e', 'x', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, bank, 0x02};
}
// A write of data to the parameters (mark 00) or backup data (mark 80).
inline Command Write(std::uint8_t bank, std::uint8_t mark, const std::vector<std::uint8_t>& data) {
    const std::size_t n = 8 + data.size();
    Command c = {'e',
                 'x',
                 static_cast<std::uint8_t>(n & 0xFF),
                 static_cast<std::uint8_t>(n >> 8),
                 0x00,
                 0x00,
                 0x00,
                 0x00,
                 0x1B,
                 0x00,
                 bank,
                 mark};
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

inline picojson::object Json(const std::string& text) {
    picojson::value v;
    const std::string error = picojson::parse(v, text);
    EXPECT_TRUE(error.empty()) << error << " in " << text;
    return v.is<picojson::object>() ? v.get<picojson::object>() : picojson::object();
}

// A simulated K47 with its media banks (tests/sim/k47_media.py) and an idle
// stored status.
class MediaPrinter : public simtest::SimulatedPrinter {
public:
    explicit MediaPrinter(const std::string& model = DefaultModel())
        : SimulatedPrinter({"k47_media"}, model) {
        StoreStatusCode(simtest::kIdle);
    }

    void StoreStatusCode(std::uint8_t code) { StoreStatus(simtest::StatusBlock(code)); }

    // The next count commands of op after the first skip get kind.
    void Fault(const std::string& op, const std::string& kind, int skip = 0, int count = 1) {
        sim.Command(R"({"cmd":"k47_media_fault","op":")" + op + R"(","kind":")" + kind +
                    R"(","skip":)" + std::to_string(skip) + R"(,"count":)" + std::to_string(count) +
                    "}");
    }
    // A k47_media command given as the members after "cmd".
    picojson::object Media(const std::string& cmd, const std::string& members = "") {
        return sim.Command(R"({"cmd":")" + cmd + "\"" + (members.empty() ? "" : ",") + members +
                           "}");
    }
    // The printer's items of bank ("HEX id" -> HEX data).
    picojson::object BankItems(int bank) {
        return Media("k47_media")["banks"]
            .get(std::to_string(bank))
            .get("items")
            .get<picojson::object>();
    }
    std::string BankBackup(int bank) {
        return Media("k47_media")["banks"]
            .get(std::to_string(bank))
            .get("backup")
            .get<std::string>();
    }

    // Forgets the commands received so far.
    void ClearRequests() { sim.Command(R"({"cmd":"clear"})"); }

    PIOErr Gather(picojson::object& out) {
        return sequence->GatherMediaInfo(*io, info.GetStatusReply().get(), info, *spec, out);
    }
};

}  // namespace mediatest
