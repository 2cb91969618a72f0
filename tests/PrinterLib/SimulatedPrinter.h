#pragma once

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <string>
#include <vector>

#include "PrinterLib/PrinterInfo.h"
#include "PrinterLib/VerrinSequence.h"
#include "db/VerrinDBAccessor.h"
#include "escp/EscpCommandSpec.h"
#include "printerio/PrinterIOFacade.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "tests/PrinterLib/ProgramFamily.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/printerio/pelok/LanRecord.h"
#include "tests/printerio/pelok/PrinterSimProcess.h"
#include "tests/support/ScratchLog.h"

namespace simtest {

// What a sequence operation runs against in a test: the printer simulator
// (its base printer k47_printer, then the printer models of tests/sim named
// in modules, which take its bank count), a printers table whose row
// "Simulated" points at it over the LAN, the row's I/O facade locked, and
// the catalogue, sequence and printer data of the program's family
// (testutil::ProgramFamily) for model, by default the family's first model.
// The log goes to a scratch file (log.Has(...)).
class SimulatedPrinter {
public:
    static constexpr const char* kName = "Simulated";
    static constexpr const char* kSerial = "SIM0000001";
    static std::string DefaultModel() { return testutil::ProgramFamily().Models().front().name; }

    explicit SimulatedPrinter(const std::vector<std::string>& modules = {},
                              const std::string& model = DefaultModel(),
                              const std::string& address = "127.0.0.1")
        : sim(address, ModuleArguments(modules)),
          info(kSerial),
          spec(ESCP::EscpCommandSpec::Create(testutil::ProgramFamily(), model)),
          sequence(PrinterLib::VerrinSequence::Create(testutil::ProgramFamily(), model)) {
        SetDBPath(shared.Path());
        shared.InsertPrinter(kName, kSerial, model, 0, LanOption(address, model), {});
        info.SetModelName(zelko::String(model));
        info.SetIPAddress(zelko::String(address));
        io = std::make_unique<printerIO::PrinterIOFacade>(zelko::String(kName));
        EXPECT_EQ(io->Lock(), PIOErr::OK);
        EXPECT_TRUE(spec && sequence) << model;
    }

    // The stored status of the printer data becomes a reply holding block
    // (as the printer sends it, header optional), read result OK.
    void StoreStatus(const std::vector<std::uint8_t>& block) {
        auto reply = boost::make_shared<PrinterLib::StatusReply>();
        reply->SetReply(block.data(), static_cast<int>(block.size()), 0);
        info.SetStatusReply(reply);
    }

    // The tunnelled D4 commands the simulator received, in order.
    std::vector<std::vector<std::uint8_t>> D4Commands() {
        std::vector<std::vector<std::uint8_t>> out;
        for (const picojson::value& r : sim.Requests("d4")) {
            const std::string hex = r.get("command").get<std::string>();
            std::vector<std::uint8_t> bytes;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
                bytes.push_back(
                    static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            }
            out.push_back(std::move(bytes));
        }
        return out;
    }

    // The row's LAN option; its model is model without the maker's name.
    static testdb::Bytes LanOption(const std::string& address, const std::string& model) {
        const std::string maker = "ZELKO ";
        return PifPrinterToBytes(testutil::LanRecord(
            address, kSerial,
            model.compare(0, maker.size(), maker) == 0 ? model.substr(maker.size()) : model));
    }

    testutil::ScratchLog log;
    testdb::ManagementDatabase shared;
    PrinterSimProcess sim;
    PrinterLib::PrinterInfo info;
    std::unique_ptr<ESCP::EscpCommandSpec> spec;
    std::unique_ptr<PrinterLib::VerrinSequence> sequence;
    std::unique_ptr<printerIO::PrinterIOFacade> io;

private:
    static std::vector<std::string> ModuleArguments(const std::vector<std::string>& modules) {
        std::vector<std::string> args = {"--module", "k47_printer"};
        for (const std::string& m : modules) {
            args.push_back("--module");
            args.push_back(m);
        }
        return args;
    }
};

}  // namespace simtest
