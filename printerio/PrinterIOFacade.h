#pragma once

#include <boost/thread/lock_types.hpp>
#include <boost/thread/mutex.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "escp/EscpCommand.h"
#include "printerio/PrinterVO.h"
#include "support/PIOErr.h"
#include "support/String.h"

namespace printerIO {

class IPrinterLibrary;

// The handle through which the rest of the system talks to one printer, for
// one operation or one periodic update: construct, Lock, operations, destroy.
// From Lock until destruction it holds the printer's I/O mutex, so handles of
// one printer never overlap in time; handles of different printers do not
// wait for one another. Used by one thread at a time.
//
// Lock order: the printer's I/O mutex comes after the printer library core's
// facade access mutex, the management program's semaphore and the facade
// state mutex, and before the printer data's shared mutex, the USB transfer
// mutex, the media-ID lock file and the database.
class PrinterIOFacade {
public:
    // Reads the printer's stored connection record from the printers table.
    // Takes no lock and opens nothing; problems show in the later calls.
    explicit PrinterIOFacade(const zelko::String& printerName);
    PrinterIOFacade(const PrinterIOFacade&) = delete;
    PrinterIOFacade& operator=(const PrinterIOFacade&) = delete;
    // Unlock, then the library is freed. Never throws.
    virtual ~PrinterIOFacade();

    // Takes the printer's I/O mutex, waiting as long as it takes (nothing
    // when already held), then reports the library's readiness: Sequence
    // without library context, NotOpen for an empty printer name, else OK.
    // The mutex stays held whatever the result. Throws boost::lock_error
    // when the mutex cannot be had or locked.
    PIOErr Lock();
    // As Lock without waiting: PrinterBusy, and no mutex kept, when the
    // printer's mutex is held elsewhere.
    PIOErr TryLock();
    // Closes the printer's connection and releases the mutex when held.
    void Unlock();

    // The connection is opened on the first call that needs it: NotOpen when
    // it cannot be. Sequence without library context.

    // Sends a remote-mode block (type 2) or an IEEE 1284.4 command (type 3)
    // and reads the answer (at most 1024 bytes, 1000 ms) into reply.bytes.
    // BadCommand for other types; PrinterReply when the exchange fails, and
    // reply is then not to be used.
    PIOErr SendReceive(const EscpCommand& request, EscpCommand& reply);
    // The same without keeping an answer. The flag has no effect.
    PIOErr Send(const EscpCommand& request, bool flag = false);
    // Every request in order into the reply of the same index (replies is
    // resized to match), without stopping at a failure. The last request's
    // result; OK for none.
    PIOErr SendReceiveAll(const std::vector<EscpCommand>& requests,
                          std::vector<EscpCommand>& replies);
    // Sends a complete SNMP message (type 4) unchanged to a LAN printer and,
    // when reply is given, reads the answering datagram into reply->bytes.
    // BadCommand for another type or a printer not on the LAN.
    PIOErr SendSnmp(const EscpCommand& request, EscpCommand* reply);
    // The printer's status record (at most 1024 bytes) into status.bytes;
    // left as it was when the printer sent an empty one. PrinterReply when
    // the read fails (the connection is closed then).
    PIOErr GetStatus(EscpCommand& status);
    PIOErr GetStatus(std::vector<std::uint8_t>& status);

    // The stored address of a LAN printer; PrinterNotSupported otherwise.
    PIOErr GetIPAddressString(zelko::String& address);
    // The "DES:" (model description) and "RID:" (region) values of the
    // printer's IEEE 1284 device ID. The transfer's code when it cannot be
    // read, PrinterReply when the key is absent; the output is untouched on
    // failure.
    PIOErr GetDeviceIDString(zelko::String& description);
    PIOErr GetDeviceRegionString(zelko::String& region);
    // False in this system: nothing sets the busy word the library reports.
    bool IsPrinterBusy();
    // The hardware address of this host's first link-layer interface; Fatal
    // when there is none or the interface list cannot be read.
    PIOErr GetLocalMac(std::vector<std::uint8_t>& address);
    // Reads a whole file and hands it to the library, which only checks it:
    // NoFile for a missing or empty file, TooLarge above 2147483647 bytes.
    PIOErr SendFile(const zelko::String& path);
    // NotImplemented.
    PIOErr ReservedOperation();

    // The address text of a named printer from its stored record, opening
    // nothing: OK with the address, NoData for an empty address,
    // PrinterNotExists for a printer the printers table does not hold, Fatal
    // when the table cannot be read.
    static PIOErr GetStoredIPAddressString(const zelko::String& printerName,
                                           zelko::String& address);
    // The library keeps no stored device ID: always PrinterReply, the
    // description untouched.
    static PIOErr GetStoredDeviceIDString(const zelko::String& printerName,
                                          zelko::String& description);
    // Replaces the process-wide model-name table, which nothing reads. Not
    // synchronised.
    static void SetModelNameTable(std::unordered_map<std::string, std::string>&& table);
    // OK; does nothing.
    static PIOErr Initialize();
    // Ends the communication library: stops a running search and joins its
    // thread, then closes and deletes every connection. A program that
    // searched calls it before it exits, after the last facade that may
    // use a connection is gone.
    static void Terminate();
    // NotImplemented.
    static PIOErr ReservedSearchOperation();
    // Searches USB and the LAN (the given addresses, and every address the
    // printers table holds) and hands the found printers to onFound once,
    // before returning; never by broadcast (the flag is not used).
    // BadArguments without onFound, Fatal when the search cannot start.
    static PIOErr SearchDevices(const std::function<void(std::vector<PrinterVO>&&)>& onFound,
                                const std::vector<std::string>& ipv4Addresses,
                                const std::vector<std::string>& ipv6Addresses, bool broadcast);
    // Does nothing.
    static void FinishSearch();

private:
    PIOErr LockWith(bool wait);

    boost::unique_lock<boost::mutex> lock_;  // the printer's I/O mutex, when had
    std::unique_ptr<IPrinterLibrary> library_;
};

// The value of key ("DES:", "RID:") in IEEE 1284 device-ID bytes: from just
// after the first occurrence of the key to the next ';' or the end, decoded
// from UTF-8 ("?" when undecodable). PrinterReply, value untouched, when the
// key is absent or ends the bytes.
PIOErr FindDeviceIdValue(const std::vector<std::uint8_t>& deviceId, const char* key,
                         zelko::String& value);

}  // namespace printerIO
