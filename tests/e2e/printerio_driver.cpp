// Drives the printer I/O facade end to end for tests/e2e/printerio_e2e_test.py:
// plays the management program's printers table (a scratch database of its
// own) and runs one facade operation per input line, the way the printer
// library core does (construct, Lock, operation, destroy). Every line is
// answered with one JSON line. Byte strings are hexadecimal.
//
//   lan NAME ADDRESS [IDENTITY]     a LAN printer's row (IPv6 for an address with ':')
//   usb NAME                        a USB printer's row
//   status NAME                     GetStatus
//   sendreceive NAME TYPE FLAGS HEX SendReceive of one command
//   send NAME TYPE FLAGS HEX        Send
//   all NAME TYPE:FLAGS:HEX...      SendReceiveAll
//   snmp NAME HEX [noreply]         SendSnmp
//   deviceid NAME / region NAME     GetDeviceIDString / GetDeviceRegionString
//   address NAME / stored NAME      GetIPAddressString / GetStoredIPAddressString
//   overlap NAME1 NAME2             two threads, each a facade with one GetStatus;
//                                   the monotonic times each held its printer
//   search [broadcast] [ADDRESS...] SearchDevices; the found printers and the rows
//
// Logs to the file given as the first argument (base name).
#include <picojson.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/VerrinDBAccessor.h"
#include "printerio/PrinterIOFacade.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "support/Logger.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/e2e/LineDriver.h"

namespace {

using printerIO::PrinterIOFacade;
using Object = picojson::object;

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::vector<std::uint8_t> Unhex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

picojson::value Number(double n) { return picojson::value(n); }
picojson::value Text(const std::string& s) { return picojson::value(s); }

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

EscpCommand Command(const std::string& type, const std::string& flags, const std::string& hex) {
    EscpCommand c;
    c.type = static_cast<CommandType>(std::stoi(type));
    c.flags = std::stoull(flags, nullptr, 0);
    c.bytes = Unhex(hex == "-" ? "" : hex);
    return c;
}

class Driver {
public:
    Driver() { SetDBPath(shared_.Path()); }

    Object Run(const std::vector<std::string>& w) {
        const std::string& op = w[0];
        if (op == "lan") return AddLan(w);
        if (op == "usb") return AddUsb(w.at(1));
        if (op == "stored") {
            zelko::String address;
            const PIOErr rc =
                PrinterIOFacade::GetStoredIPAddressString(zelko::String(w.at(1)), address);
            return {{"rc", Number(rc)}, {"text", Text(address.ToUtf8())}};
        }
        if (op == "overlap") return Overlap(w.at(1), w.at(2));
        if (op == "search") return Search(w);
        return WithFacade(w);
    }

private:
    Object AddLan(const std::vector<std::string>& w) {
        _tagPIF_PRINTER_ r;
        r.kind = _tagPIF_PRINTER_::kLibraryKind;
        const std::string& address = w.at(2);
        r.interfaceType =
            address.find(':') != std::string::npos ? PifInterface::kIpv6 : PifInterface::kIpv4;
        SetPifText(r.manufacturer, "ZELKO");
        SetPifText(r.model, "VT-K4700 Series");
        SetPifText(r.address, address == "-" ? "" : address);
        SetPifText(r.identity, w.size() > 3 ? w[3] : "");
        shared_.InsertPrinter(w.at(1), "", "ZELKO VT-K4700 Series", 0, PifPrinterToBytes(r), {});
        return {{"rc", Number(0)}};
    }

    Object AddUsb(const std::string& name) {
        _tagPIF_PRINTER_ r;
        r.kind = _tagPIF_PRINTER_::kLibraryKind;
        r.interfaceType = PifInterface::kUsb;
        SetPifText(r.manufacturer, "ZELKO");
        SetPifText(r.model, "ZELKO VT-K4700 Series");
        SetPifText(r.serialNumber, "SN0001");
        shared_.InsertPrinter(name, "", "ZELKO VT-K4700 Series", 1, PifPrinterToBytes(r), {});
        return {{"rc", Number(0)}};
    }

    static Object WithFacade(const std::vector<std::string>& w) {
        const std::string& op = w[0];
        PrinterIOFacade facade{zelko::String(w.at(1))};
        const PIOErr lock = facade.Lock();
        Object out{{"lock", Number(lock)}};
        PIOErr rc = PIOErr::OK;
        EscpCommand reply;
        reply.bytes = {0xEE};  // shows whether a failed operation wrote it
        zelko::String text(L"untouched");
        if (op == "status") {
            rc = facade.GetStatus(reply);
        } else if (op == "sendreceive") {
            rc = facade.SendReceive(Command(w.at(2), w.at(3), w.at(4)), reply);
        } else if (op == "send") {
            rc = facade.Send(Command(w.at(2), w.at(3), w.at(4)), false);
        } else if (op == "all") {
            std::vector<EscpCommand> requests;
            for (std::size_t i = 2; i < w.size(); ++i) {
                std::istringstream parts(w[i]);
                std::string type, flags, hex;
                std::getline(parts, type, ':');
                std::getline(parts, flags, ':');
                std::getline(parts, hex, ':');
                requests.push_back(Command(type, flags, hex));
            }
            std::vector<EscpCommand> replies;
            rc = facade.SendReceiveAll(requests, replies);
            picojson::array list;
            for (const auto& r : replies) list.push_back(Text(Hex(r.bytes)));
            out["replies"] = picojson::value(list);
        } else if (op == "snmp") {
            EscpCommand request;
            request.type = CommandType::Snmp;
            request.bytes = Unhex(w.at(2));
            const bool noReply = w.size() > 3 && w[3] == "noreply";
            rc = facade.SendSnmp(request, noReply ? nullptr : &reply);
        } else if (op == "deviceid") {
            rc = facade.GetDeviceIDString(text);
        } else if (op == "region") {
            rc = facade.GetDeviceRegionString(text);
        } else if (op == "address") {
            rc = facade.GetIPAddressString(text);
        } else {
            return {{"error", Text("unknown operation " + op)}};
        }
        out["rc"] = Number(rc);
        out["bytes"] = Text(Hex(reply.bytes));
        out["text"] = Text(text.ToUtf8());
        return out;
    }

    static Object Overlap(const std::string& a, const std::string& b) {
        struct Held {
            double from = 0, to = 0;
            PIOErr rc = PIOErr::OK;
        };
        Held held[2];
        const std::string names[2] = {a, b};
        // The second locks only once the first holds its printer, however
        // late a busy machine starts the first thread.
        std::mutex firstMutex;
        std::condition_variable firstLocked;
        bool first = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&, i] {
                if (i == 1) {
                    std::unique_lock<std::mutex> lock(firstMutex);
                    firstLocked.wait(lock, [&] { return first; });
                }
                auto facade = std::make_unique<PrinterIOFacade>(zelko::String(names[i]));
                facade->Lock();
                held[i].from = NowMs();
                if (i == 0) {
                    std::lock_guard<std::mutex> lock(firstMutex);
                    first = true;
                    firstLocked.notify_all();
                }
                EscpCommand status;
                held[i].rc = facade->GetStatus(status);
                held[i].to = NowMs();
                facade.reset();
            });
        }
        for (auto& t : threads) t.join();
        picojson::array list;
        for (const Held& h : held) {
            list.push_back(picojson::value(
                Object{{"from", Number(h.from)}, {"to", Number(h.to)}, {"rc", Number(h.rc)}}));
        }
        return {{"held", picojson::value(list)}};
    }

    Object Search(const std::vector<std::string>& w) {
        bool broadcast = false;
        std::vector<std::string> v4, v6;
        for (std::size_t i = 1; i < w.size(); ++i) {
            if (w[i] == "broadcast") {
                broadcast = true;
            } else {
                (w[i].find(':') != std::string::npos ? v6 : v4).push_back(w[i]);
            }
        }
        picojson::array found;
        const PIOErr rc = PrinterIOFacade::SearchDevices(
            [&found](std::vector<printerIO::PrinterVO>&& list) {
                for (const auto& vo : list) {
                    found.push_back(
                        picojson::value(Object{{"id", Text(vo.id.ToUtf8())},
                                               {"model", Text(vo.model.ToUtf8())},
                                               {"address", Text(vo.address.ToUtf8())},
                                               {"connectionType", Number(vo.connectionType)}}));
                }
            },
            v4, v6, broadcast);
        picojson::array rows;
        for (const auto& row :
             shared_.Query("SELECT name, printer_id, interface_type FROM printers")) {
            picojson::array cells;
            for (const auto& cell : row) cells.push_back(cell ? Text(*cell) : picojson::value());
            rows.push_back(picojson::value(cells));
        }
        return {
            {"rc", Number(rc)}, {"found", picojson::value(found)}, {"rows", picojson::value(rows)}};
    }

    testdb::ManagementDatabase shared_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) zelko::Logger::GetInstance().Open(argv[1]);
    int rc = 0;
    {
        Driver driver;
        rc = e2edriver::ServeLines(
            [&](const std::vector<std::string>& words) { return driver.Run(words); });
    }
    // Joins the last search's thread; every facade is gone by now.
    PrinterIOFacade::Terminate();
    return rc;
}
