// The udev library's exports, declared with default visibility (everything else is hidden).
#pragma once

#include "hub/hub_abi.h"

#define TESSARO_USB_EXPORT __attribute__((visibility("default")))

extern "C" {
#define USBHUB_DECLARE_EXPORT(name, result, parameters, fallback)                                  \
    TESSARO_USB_EXPORT result name parameters;
HUBABI_EXPORTS(USBHUB_DECLARE_EXPORT)
#undef USBHUB_DECLARE_EXPORT
}
