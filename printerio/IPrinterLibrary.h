#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "escp/EscpCommand.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "printerio/pelok/PelokSendRecord.h"
#include "support/PIOErr.h"
#include "support/String.h"

class CommonCommunication;

namespace printerIO {

// What a printer library knows of its printer.
struct PrinterLibraryContext {
    zelko::String name;
    std::string utf8Name;       // "?" when the name cannot be encoded
    _tagPIF_PRINTER_ record{};  // the stored connection record; zero when none is stored
    CommonCommunication* connection = nullptr;  // owned by the communication library
    std::int32_t busyState = 0;
};

// The printer library an I/O facade owns for one printer: it keeps the
// printer's stored connection record, opens a connection of the communication
// library for it when a request first needs one, and turns every failure of
// that library into a PIOErr with a log line. Used by one thread at a time
// (its facade holds the printer's I/O mutex).
//
// Every operation that needs the context returns Sequence without one. The
// operations that send open the connection on demand and return NotOpen when
// that fails, or when the printers table holds no record for the printer.
class IPrinterLibrary {
public:
    // Runs Initialize with the name; its result shows in the later calls.
    explicit IPrinterLibrary(const zelko::String& printerName);
    IPrinterLibrary(const IPrinterLibrary&) = delete;
    IPrinterLibrary& operator=(const IPrinterLibrary&) = delete;
    // Close, then the context is freed.
    virtual ~IPrinterLibrary();

    // (Re)makes the context, starts the communication library and loads the
    // printer's record from the printers table. OK also when the table holds
    // no such printer (the record stays zero); Fatal when the table cannot
    // be opened or read.
    PIOErr Initialize(const zelko::String& printerName);
    // Clears the busy word: Sequence without context, NotOpen for an empty
    // name, else OK.
    PIOErr CheckReady();
    PrinterLibraryContext* GetContext() { return context_.get(); }
    // Closes an open connection and forgets it; the next request opens it
    // again. Without effect when none is open.
    void Close();

    // Sends a remote-mode block (type 2) or an IEEE 1284.4 command (type 3),
    // reading the answer into reply->bytes when reply is given. BadCommand,
    // connection dropped, for any other type; PrinterReply, logged, when the
    // exchange fails.
    PIOErr Send(const EscpCommand& request, EscpCommand* reply);
    PIOErr Send(const EscpCommand& request) { return Send(request, nullptr); }
    // The status record into status.bytes (unchanged when the printer sent
    // none). PrinterReply, connection dropped, when the read fails.
    PIOErr GetStatus(EscpCommand& status);
    // The IEEE 1284 device ID, asked with the 1284.4 command "di" 01 00 01.
    PIOErr GetDeviceID(std::vector<std::uint8_t>& deviceId);
    // A complete SNMP message (type 4) to a LAN printer. Without reply the
    // answer is still awaited (1000 ms) and dropped, so that success means
    // the printer answered. BadCommand, connection dropped, for another type
    // or a printer not on the LAN; PrinterReply, logged, on failure.
    PIOErr SendSnmp(const EscpCommand& request, EscpCommand* reply);
    // The stored address of a LAN record (OK also when empty);
    // PrinterNotSupported for any other record.
    PIOErr GetIPAddressString(zelko::String& address);
    // The model text of the stored record (empty without manufacturer).
    PIOErr GetModelName(zelko::String& model);
    // OK without bytes: no device ID is stored.
    static PIOErr GetStoredDeviceID(std::vector<std::uint8_t>& deviceId);
    bool IsPrinterBusy();
    PIOErr GetLocalMac(std::vector<std::uint8_t>& address);
    PIOErr SendReceiveAll(const std::vector<EscpCommand>& requests,
                          std::vector<EscpCommand>& replies);
    // Only checks the bytes: BadArguments for none, else OK. Sends nothing.
    PIOErr SendData(const std::vector<std::uint8_t>& bytes);
    PIOErr ReservedOperation();

    // The address of a named printer from the printers table, without a
    // library: OK with the address; NoData when the stored address is empty;
    // PrinterNotExists, address untouched, when the table has no such
    // printer; Fatal when the table cannot be opened or read.
    static PIOErr GetIPAddressStringInternal(const zelko::String& printerName,
                                             zelko::String& address);
    // Ends the communication library.
    static void Terminate();

private:
    // Opens the connection when none is open.
    PIOErr OpenOnDemand();
    // Closes the connection and forgets it, so the next request reopens it.
    void DropConnection();
    PIOErr Exchange(PelokSendRecord& record, const char* caller);

    std::unique_ptr<PrinterLibraryContext> context_;
};

// The hardware address of the first interface, in the order the system lists
// them, that has a link-layer address; loopback and all-zero addresses are
// passed over. Fatal when there is none or the list cannot be read.
PIOErr ReadLocalMac(std::vector<std::uint8_t>& address);

// A stored text field as a wide text, one character per byte, up to its NUL
// or the end of the field.
zelko::String WidenText(const char* field, std::size_t width);

}  // namespace printerIO
