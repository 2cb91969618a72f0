#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "printerio/pelok/CommonCommunication.h"
#include "printerio/pelok/SnmpRequest.h"

// The connection handle of a LAN printer: SNMPv1 over UDP to port 161 of
// the printer's address (status queries; complete SNMP messages such as the
// command tunnel's), and LPD print jobs for remote-mode blocks. The UDP
// socket is connected to the printer, so only its datagrams arrive; stale
// ones are dropped before each request, and an answer is taken only when it
// fits the request. A printer that stops answering is looked for again by
// its identity (Rediscover), once per exchange.
//
// One thread at a time uses a handle (the library's caller serialises).
class LANCommunication : public CommonCommunication {
public:
    LANCommunication() = default;
    ~LANCommunication() override;

    PIF_ERR Search(Pelok* library, const _tagPIF_SEARCH_INFO_* request) override;
    // Creates the socket when there is none, then takes the record's kind,
    // interface type, texts and noVendorInterface (vendorId, productId 0,
    // serialNumber empty). Nothing is sent. Null for a null record, when the
    // socket cannot be made, or for a record with neither an address nor an
    // identity (no way to reach the printer). The record's key (manufacturer,
    // model, identity) is taken in every case, so the library reuses this
    // handle for record.
    CommonCommunication* Open(const _tagPIF_PRINTER_* record) override;
    void Close() override;
    // A raw record sends data as one datagram and, unless timeoutMs is
    // PelokSendRecord::kNoReply, returns the answering datagram whole. A
    // record that is not raw must be a remote-mode block: the printer is
    // probed with a status query, which stops the block only when the
    // printer does not answer; then the block goes as an LPD job (no reply
    // is read; replySize and reply are left as they are).
    PIF_ERR Send(PelokSendRecord* record) override;
    // The status record (the value of the status object) into buffer.
    // PIF_ERR_DEVICE (size 0) when the printer refuses the object (an error
    // status or a value that is no OCTET STRING); PIF_ERR_COMMUNICATION when
    // it does not answer, also after a rediscovery.
    PIF_ERR GetStatus(std::int32_t* size, void* buffer) override;

    // 0 when the printer was found again by its identity (address updated),
    // PIF_ERR_COMMUNICATION otherwise. Bounded in time.
    virtual PIF_ERR Rediscover();
    // One exchange of Send, without the rediscovery.
    virtual PIF_ERR SendData(PelokSendRecord* record);
    // 1, 2, ..., 126, 1, ...; kept across Close and Open.
    virtual std::uint8_t NextRequestId();

    bool IsIppSupported();
    PIF_ERR GetIppResourcePath(std::int32_t* size, void* buffer);

    bool IsOpen() const { return socket_ >= 0; }

protected:
    // A GetRequest of kind over the open socket; the answering value into
    // buffer. PIF_ERR_TIMEOUT when no fitting answer came within timeoutMs,
    // PIF_ERR_DEVICE when the answer refuses the object.
    PIF_ERR Query(SnmpRequestKind kind, int timeoutMs, std::int32_t* size, void* buffer);

private:
    PIF_ERR QueryStatusOnce(std::int32_t* size, void* buffer);
    PIF_ERR SendRaw(PelokSendRecord* record);
    PIF_ERR SendRemoteBlock(PelokSendRecord* record);
    // Connects the socket to the device record's address when it is not yet.
    bool ConnectToPrinter();

    int socket_ = -1;
    bool ipv6_ = false;
    std::uint8_t requestId_ = 0;
    std::string connectedTo_;  // the address the socket is connected to
};
