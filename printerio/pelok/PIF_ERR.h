#pragma once

#include <cstdint>

// Result of every operation of the communication library: 0 or one of the
// negative codes below. The printer library turns them into PIOErr.
enum PIF_ERR : std::int32_t {
    PIF_OK = 0,
    // libusb cannot start; the printer refuses a 1284.4 socket or a LAN
    // printer its status object; a USB handle cannot be reopened around a
    // remote-mode block.
    PIF_ERR_DEVICE = -9992,
    // A BER length field announces more than four length octets.
    PIF_ERR_BER_LENGTH = -9993,
    // The library object does not exist yet.
    PIF_ERR_NOT_INITIALIZED = -9994,
    // A search is already running, or the USB search was stopped.
    PIF_ERR_SEARCH = -9995,
    // The handle is not open, or its class does not offer the operation.
    PIF_ERR_NOT_OPEN = -9996,
    // A required argument is missing or invalid.
    PIF_ERR_PARAMETER = -9997,
    // The reply buffer is too small; the size needed is written back.
    PIF_ERR_BUFFER = -9998,
    // No (complete) reply within the time-out.
    PIF_ERR_TIMEOUT = -9999,
    // Any socket, transfer or protocol failure.
    PIF_ERR_COMMUNICATION = -10000,
};
