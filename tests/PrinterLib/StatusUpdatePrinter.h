#pragma once

#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace simtest {

// The D4 commands of the update cycle, byte for byte.
inline const std::vector<std::uint8_t> kInkSlotCommand = {0x65, 0x78, 0x05, 0x00, 0x01,
                                                          0x00, 0x00, 0x00, 0x47};
inline const std::vector<std::uint8_t> kErrorInfoCommand = {0x65, 0x78, 0x06, 0x00, 0x01,
                                                            0x00, 0x00, 0x00, 0x40, 0x00};
inline const std::vector<std::uint8_t> kMediaInfoCommand = {0x65, 0x78, 0x08, 0x00, 0x01, 0x00,
                                                            0x00, 0x00, 0x1B, 0x00, 0x00, 0x5D};
inline const std::vector<std::uint8_t> kLongTermCommand = {0x65, 0x78, 0x06, 0x00, 0x01,
                                                           0x00, 0x00, 0x00, 0x4A, 0xC0};
inline const std::vector<std::uint8_t> kFirmwareCommand = {0x76, 0x69, 0x01, 0x00, 0x00};

// The exchanges of one update cycle as StatusUpdatePrinter::Exchanges names
// them, the media refresh between the errors and the long-term counters left
// out.
inline const std::vector<std::string> kFullCycle = {"status", "ink", "errors", "longterm"};

// What one run of the update gives back.
struct UpdateOutputs {
    PIOErr rc = PIOErr::Fatal;
    int interval = -1;
    picojson::object status, media, monitoringHistory, jobHistory, staticInfo;
};

// A simulated printer whose status and answers follow a script of states
// (the simulator module k47_status), with the update cycle of the
// program's family run against it.
class StatusUpdatePrinter {
public:
    explicit StatusUpdatePrinter(const std::string& model = SimulatedPrinter::DefaultModel())
        : printer({"k47_status"}, model) {}

    // states: a JSON array of k47_status states.
    void Script(std::string states) {
        std::replace(states.begin(), states.end(), '\n', ' ');  // one command line
        Expect(printer.sim.Command("{\"cmd\":\"k47_script\",\"states\":" + states + "}"));
    }
    void Step() { Expect(printer.sim.Command("{\"cmd\":\"k47_state\"}")); }
    // Merges members (a JSON object) into the current state.
    void Change(const std::string& members) {
        Expect(printer.sim.Command("{\"cmd\":\"k47_state\",\"set\":" + members + "}"));
    }

    // The stored status becomes the block of the current state.
    void StoreCurrentStatus() {
        picojson::object answer = printer.sim.Command("{\"cmd\":\"k47_status\"}");
        printer.StoreStatus(snmptest::Unhex(answer["status"].get<std::string>()));
    }

    // The stored status becomes that of eight ink slots all set and error 7,
    // and what the simulator was asked for it is forgotten: where the ink-slot
    // cases start.
    void StoreEightSetInkSlots() {
        StoreCurrentStatus();
        Script(R"([{"ink_slots": [1, 1, 1, 1, 1, 1, 1, 1], "errors": [7]}])");
        Update();
        ASSERT_EQ(Stored()->GetInkSlotStates(), std::vector<int>(8, 1));
        Forget();
    }

    // status is passed in holding what `status` holds.
    UpdateOutputs Update(const picojson::object& status = {}) {
        UpdateOutputs out;
        out.status = status;
        out.rc = printer.sequence->UpdateStatus(
            *printer.io, printer.info, *printer.spec, out.interval, out.status, out.media,
            out.monitoringHistory, out.jobHistory, out.staticInfo);
        return out;
    }

    // What the simulator was asked since the last Forget, in order: "status"
    // for a status read, the D4 commands by name ("ink", "errors", "media",
    // "longterm", "firmware"; others in hex), other targets by name. The
    // media refresh (the media list and the bank reads it leads to) is left
    // out unless withMedia.
    std::vector<std::string> Exchanges(bool withMedia = false) {
        static const std::map<std::string, std::string> names = {
            {snmptest::Hex(kInkSlotCommand), "ink"},
            {snmptest::Hex(kErrorInfoCommand), "errors"},
            {snmptest::Hex(kMediaInfoCommand), "media"},
            {snmptest::Hex(kLongTermCommand), "longterm"},
            {snmptest::Hex(kFirmwareCommand), "firmware"}};
        std::vector<std::string> out;
        for (const picojson::value& r : printer.sim.Requests()) {
            const std::string target = r.get("target").is<std::string>()
                                           ? r.get("target").get<std::string>()
                                           : std::string("?");
            if (target != "d4") {
                out.push_back(target);
                continue;
            }
            const std::string command = r.get("command").get<std::string>();
            if (!withMedia && IsMediaCommand(snmptest::Unhex(command))) continue;
            const auto found = names.find(command);
            out.push_back(found == names.end() ? command : found->second);
        }
        return out;
    }
    // The D4 commands as D4Commands gives them, the media refresh's left out.
    std::vector<std::vector<std::uint8_t>> D4CommandsWithoutMedia() {
        std::vector<std::vector<std::uint8_t>> out;
        for (auto& command : printer.D4Commands()) {
            if (!IsMediaCommand(command)) out.push_back(std::move(command));
        }
        return out;
    }
    // The media list and the bank reads: "ex" 08 00 01 00 00 00 1B 00.
    static bool IsMediaCommand(const std::vector<std::uint8_t>& command) {
        static const std::vector<std::uint8_t> prefix(kMediaInfoCommand.begin(),
                                                      kMediaInfoCommand.begin() + 10);
        return command.size() == kMediaInfoCommand.size() &&
               std::equal(prefix.begin(), prefix.end(), command.begin());
    }
    void Forget() { Expect(printer.sim.Command("{\"cmd\":\"clear\"}")); }

    boost::shared_ptr<const PrinterLib::StatusReply> Stored() const {
        return printer.info.GetStatusReply();
    }

    // The monotonic clock in the seconds the cleaning timer stores.
    static double MonotonicSeconds() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() /
               1e9;
    }

    SimulatedPrinter printer;

private:
    static void Expect(const picojson::object& answer) {
        const auto ok = answer.find("ok");
        EXPECT_TRUE(ok != answer.end() && ok->second.is<bool>() && ok->second.get<bool>())
            << picojson::value(answer).serialize();
    }
};

}  // namespace simtest
