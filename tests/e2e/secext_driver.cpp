// Drives the secured SNMP channel end to end for tests/e2e/secext_e2e_test.py:
// one channel for the run, as a sequence object holds it, and for every input
// line an I/O facade of the printer opened, locked and attached as its
// transport for one operation, the way the printer library core does. Every
// line is answered with one JSON line. Byte strings are hexadecimal.
//
//   login PASSWORD_HEX    SecurityExtLogin
//   logout                SecurityExtLogout
//   d4 COMMAND_HEX        SendRecvD4CommandSecure
//   plaind4 COMMAND_HEX   SendRecvD4Command, not secured
//   issecext              IsSecurityExtPrinter
//
//   secext_driver LOG_BASE DATABASE PRINTER_NAME
#include <picojson.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "db/VerrinDBAccessor.h"
#include "printerio/PrinterIOFacade.h"
#include "snmp/SnmpChannel.h"
#include "support/Logger.h"
#include "tests/e2e/LineDriver.h"
#include "tests/printerio/pelok/SnmpCodec.h"

namespace {

using Object = picojson::object;

Object Run(SnmpChannel& channel, const zelko::String& printer,
           const std::vector<std::string>& words) {
    printerIO::PrinterIOFacade facade{printer};
    Object out{{"lock", picojson::value(static_cast<double>(facade.Lock()))}};
    channel.SetTransport(&facade);
    const std::string& op = words[0];
    PIOErr rc = PIOErr::OK;
    std::vector<std::uint8_t> reply;
    if (op == "login") {
        const std::vector<std::uint8_t> password =
            snmptest::Unhex(words.size() > 1 ? words[1] : "");
        rc = channel.SecurityExtLogin(std::string(password.begin(), password.end()));
    } else if (op == "logout") {
        rc = channel.SecurityExtLogout();
    } else if (op == "d4" || op == "plaind4") {
        rc = channel.SendRecvD4Command(snmptest::Unhex(words.at(1)), reply, op == "d4");
    } else if (op == "issecext") {
        bool secured = false;
        rc = channel.IsSecurityExtPrinter(secured);
        out["result"] = picojson::value(secured);
    } else {
        out = {{"error", picojson::value("unknown operation " + op)}};
    }
    channel.SetTransport(nullptr);
    out["rc"] = picojson::value(static_cast<double>(rc));
    out["bytes"] = picojson::value(snmptest::Hex(reply));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: secext_driver LOG_BASE DATABASE PRINTER_NAME\n";
        return 2;
    }
    zelko::Logger::GetInstance().Open(argv[1]);
    SetDBPath(argv[2]);
    const zelko::String printer{std::string(argv[3])};
    SnmpChannel channel;
    return e2edriver::ServeLines(
        [&](const std::vector<std::string>& words) { return Run(channel, printer, words); });
}
