#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "printerio/pelok/PIF_ERR.h"

// The print paths of a remote-mode block to a LAN printer. Each job uses a
// connection of its own, opened and closed within the call on the calling
// thread.

// The block, framed (RemoteModeFrame), as an RFC 1179 job to the printer's
// LPD port: queue "P1", control file "cfA1zelko-lib", data file
// "dfA1zelko-lib". No final acknowledgement is awaited: the end of the
// connection ends the job. PIF_OK or PIF_ERR_COMMUNICATION (the printer may
// then hold a truncated job).
PIF_ERR SendByLpd(const std::string& address, const std::uint8_t* block, std::size_t length,
                  bool ipv6);

// The four exchanges before the data file on a connected socket, each send
// whole within 100 ms and acknowledged by a first byte 0 within 100 ms.
// PIF_OK or PIF_ERR_COMMUNICATION at the first that fails.
PIF_ERR LpdHandshake(int fd);

// Connects a stream socket to address, LPD port, within the connect
// time-out; the address keeps the scope it names. 0 on success (the socket
// is then non-blocking); -1, or the name-resolution error code, otherwise.
int ConnectLpd(int fd, const std::string& address, bool ipv6);

// The five lines of the job's control file, without the zero byte that
// follows it on the wire.
std::string LpdControlFile();

// The block, framed, as an IPP Print-Job to the printer's IPP port at
// resourcePath. PIF_OK when the printer accepted the job, else
// PIF_ERR_COMMUNICATION. Nothing in the system reaches this path.
PIF_ERR SendByIpp(const std::string& address, const std::uint8_t* block, std::size_t length,
                  const std::string& resourcePath);
