#pragma once

#include <cstdint>

#include "printerio/pelok/CommonCommunication.h"
#include "printerio/pelok/PIF_ERR.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "printerio/pelok/PIF_SEARCH_INFO.h"
#include "printerio/pelok/PelokSendRecord.h"

// The communication library's functions, over one process-wide library
// object. A handle is an opaque pointer that PIF_Open returns; it stays
// valid (also after PIF_Close) until PIF_Terminate. Calls on one handle are
// serialised by the caller.

// Creates the library object when there is none; always PIF_OK.
PIF_ERR PIF_Initialize();
// Destroys the object: stops a running search and joins its thread, then
// closes and deletes every handle.
void PIF_Terminate();
// PIF_ERR_NOT_INITIALIZED without library object, else Pelok::Search.
PIF_ERR PIF_Search(const _tagPIF_SEARCH_INFO_* request);
// Null without library object, else Pelok::Open.
CommonCommunication* PIF_Open(const _tagPIF_PRINTER_* record);
void PIF_Close(CommonCommunication* handle);
// PIF_ERR_NOT_INITIALIZED without library object, PIF_ERR_NOT_OPEN for a
// null handle, else Pelok::Send.
PIF_ERR PIF_Send(CommonCommunication* handle, PelokSendRecord* record);
// As PIF_Send, for the printer's status record.
PIF_ERR PIF_GetStatus(CommonCommunication* handle, std::int32_t* size, void* buffer);
