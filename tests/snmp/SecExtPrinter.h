#pragma once

#include <gtest/gtest.h>
#include <picojson.h>

#include <memory>
#include <string>
#include <vector>

#include "db/VerrinDBAccessor.h"
#include "printerio/PrinterIOFacade.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "snmp/SnmpChannel.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/printerio/pelok/PrinterSimProcess.h"
#include "tests/printerio/pelok/SnmpCodec.h"
#include "tests/support/ScratchLog.h"

namespace secexttest {

// A printer that uses SecurityExt (tests/sim/secext_peer.py inside the
// printer simulator) on 127.0.0.1 and a free port, a printers table whose
// row "SecExt" points at it over the LAN, that row's I/O facade locked, and
// a channel whose transport it is. The log goes to a scratch file.
class SecExtPrinter {
public:
    static constexpr const char* kName = "SecExt";
    static constexpr const char* kPassword = "admin-secret";

    SecExtPrinter() : sim("127.0.0.1", {"--module", "secext_peer"}) {
        SetDBPath(shared.Path());
        shared.InsertPrinter(kName, "SEC0000001", "ZELKO VT-K4700 Series", 0,
                             Option(PifInterface::kIpv4, "127.0.0.1"), {});
        io = std::make_unique<printerIO::PrinterIOFacade>(zelko::String(kName));
        EXPECT_EQ(io->Lock(), PIOErr::OK);
        channel.SetTransport(io.get());
        SetPassword(kPassword);
    }

    // A stored connection record of the given interface and address.
    static testdb::Bytes Option(std::int32_t interfaceType, const std::string& address) {
        _tagPIF_PRINTER_ r;
        r.kind = _tagPIF_PRINTER_::kLibraryKind;
        r.interfaceType = interfaceType;
        SetPifText(r.manufacturer, "ZELKO");
        SetPifText(r.model, "VT-K4700 Series");
        SetPifText(r.address, address);
        SetPifText(r.serialNumber, "SEC0000001");
        return PifPrinterToBytes(r);
    }

    static std::string Hex(const std::string& bytes) {
        return snmptest::Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }

    void SetPassword(const std::string& password) {
        Expect(sim.Command(R"({"cmd":"secext_password","value":")" + Hex(password) + "\"}"));
    }
    // The peer misbehaves on the next count requests of target (see the
    // peer's docstring); count < 0: for ever.
    void Fault(const std::string& target, const std::string& kind, int count = 1) {
        std::string json =
            R"({"cmd":"secext_fault","target":")" + target + R"(","kind":")" + kind + "\"";
        if (count >= 0) json += ",\"count\":" + std::to_string(count);
        Expect(sim.Command(json + "}"));
    }
    // The answer of a secured D4 command: behind 00 and before one trailing
    // byte, or as it is when raw.
    void SetD4(const std::vector<std::uint8_t>& command, const std::vector<std::uint8_t>& answer,
               bool raw = false) {
        Expect(sim.Command(R"({"cmd":"secext_d4","request":")" + snmptest::Hex(command) +
                           R"(","reply":")" + snmptest::Hex(answer) +
                           "\",\"raw\":" + (raw ? "true" : "false") + "}"));
    }
    void SetZmauth(const std::string& value) {
        Expect(sim.Command(R"({"cmd":"secext_zmauth","value":)" + value + "}"));
    }
    // The secured requests the peer received, in order (see its requests()).
    picojson::array Secured() {
        return sim.Command(R"({"cmd":"secext_requests"})")["requests"].get<picojson::array>();
    }
    std::vector<std::string> SecuredTargets() {
        std::vector<std::string> targets;
        for (const picojson::value& r : Secured()) targets.push_back(r.get("target").to_str());
        return targets;
    }
    // The peer's login (null when none).
    picojson::value Session() { return sim.Command(R"({"cmd":"secext_session"})")["session"]; }
    std::size_t Datagrams() { return sim.Requests().size(); }

    // Logs in with kPassword, expecting success.
    void LogIn() { ASSERT_EQ(channel.SecurityExtLogin(kPassword), PIOErr::OK); }

    testutil::ScratchLog log;
    testdb::ManagementDatabase shared;
    simtest::PrinterSimProcess sim;
    std::unique_ptr<printerIO::PrinterIOFacade> io;
    SnmpChannel channel;

private:
    static void Expect(const picojson::object& answer) {
        auto ok = answer.find("ok");
        EXPECT_TRUE(ok != answer.end() && ok->second.evaluate_as_boolean())
            << picojson::value(answer).serialize();
    }
};

}  // namespace secexttest
