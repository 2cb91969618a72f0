#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "families/h41/ModelNames.h"
#include "families/h41/StatusReplyH41.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace h41test {

using Bytes = std::vector<std::uint8_t>;

inline const Bytes kErrorInfo = {'e', 'x', 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x40, 0x00};
inline const Bytes kWarningInfo = {'e', 'x', 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x50};
inline const Bytes kCartridgeInfo = {'e', 'x', 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x51};

// The simulated H41 printer (h41_printer, h41_status, h41_media, the
// maintenance answers of h41_ops and the status sheet of h41_status_sheet)
// run by the H41 family's operations.
class H41Printer {
public:
    H41Printer()
        : printer({"h41_printer", "h41_status", "h41_media", "h41_ops", "h41_status_sheet"},
                  ModelNameH41) {}

    // states: a JSON array of h41_status states.
    void Script(std::string states) {
        std::replace(states.begin(), states.end(), '\n', ' ');
        printer.sim.Command("{\"cmd\":\"h41_script\",\"states\":" + states + "}");
    }
    // Merges members (a JSON object) into the current state.
    void Change(std::string members) {
        std::replace(members.begin(), members.end(), '\n', ' ');
        printer.sim.Command("{\"cmd\":\"h41_state\",\"set\":" + members + "}");
    }
    // The stored status becomes the block of the current state.
    void StoreCurrentStatus() {
        picojson::object answer = printer.sim.Command("{\"cmd\":\"h41_status\"}");
        printer.StoreStatus(snmptest::Unhex(answer["status"].get<std::string>()));
    }
    void Forget() { printer.sim.Command("{\"cmd\":\"clear\"}"); }

    // One periodic update; status is filled only when the status changed.
    picojson::object Update() {
        int interval = 0;
        picojson::object status, media, monitoring, jobs, staticInfo;
        EXPECT_EQ(printer.sequence->UpdateStatus(*printer.io, printer.info, *printer.spec, interval,
                                                 status, media, monitoring, jobs, staticInfo),
                  PIOErr::OK);
        return status;
    }
    const PrinterLib::StatusReplyH41& Stored() const {
        stored_ = printer.info.GetStatusReply();
        const auto* reply = dynamic_cast<const PrinterLib::StatusReplyH41*>(stored_.get());
        EXPECT_NE(reply, nullptr);
        return *reply;
    }

    // The requests since the last Forget: "status", the D4 commands of the
    // update by name ("errors", "warning", "cartridges"), others in hex;
    // the media refresh's commands ("ex" 08 ... 1B) are left out.
    std::vector<std::string> Exchanges() {
        const std::map<std::string, std::string> names = {
            {snmptest::Hex(kErrorInfo), "errors"},
            {snmptest::Hex(kWarningInfo), "warning"},
            {snmptest::Hex(kCartridgeInfo), "cartridges"}};
        std::vector<std::string> out;
        for (const picojson::value& r : printer.sim.Requests()) {
            const std::string target = r.get("target").to_str();
            if (target != "d4") {
                out.push_back(target);
                continue;
            }
            const std::string command = r.get("command").get<std::string>();
            if (command.compare(0, 4, "6578") == 0 && command.size() == 24 &&
                command.compare(4, 14, "0800010000001b") == 0) {
                continue;
            }
            const auto found = names.find(command);
            out.push_back(found == names.end() ? command : found->second);
        }
        return out;
    }

    simtest::SimulatedPrinter printer;

private:
    mutable boost::shared_ptr<const PrinterLib::StatusReply> stored_;
};

}  // namespace h41test
