/*
 * Supplies the defaults a derived handle falls back on: refusals that leave their arguments and
 * deviceInfo_ untouched, and a Close that does nothing.
 */
#include "printerio/pelok/CommonCommunication.h"

CommonCommunication::~CommonCommunication() = default;

PIF_ERR CommonCommunication::Search(Pelok*, const _tagPIF_SEARCH_INFO_*) {
    return PIF_ERR_NOT_OPEN;
}

CommonCommunication* CommonCommunication::Open(const _tagPIF_PRINTER_*) { return nullptr; }

void CommonCommunication::Close() {}

PIF_ERR CommonCommunication::Send(PelokSendRecord*) { return PIF_ERR_NOT_OPEN; }

PIF_ERR CommonCommunication::GetStatus(std::int32_t*, void*) { return PIF_ERR_NOT_OPEN; }
