#pragma once

#include "printerio/pelok/USBBackend.h"

// The USB seam on libusb-1.0: one libusb context per CreateContext; device
// lists are freed as soon as they are copied out, each device holding its
// own reference.
class USBLibusbBackend : public USBBackend {
public:
    // Fails with libusb's code when libusb cannot start.
    int CreateContext(std::unique_ptr<USBContext>& out) override;
};
