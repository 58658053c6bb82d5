// The udev library's exports: the same C calls as every hub library (hub/hub_abi.h). The tree
// calls forward to the library object; the programming calls answer "not supported", since
// this library shows the USB tree but programs nothing.
#include "usb/exports.h"

#include "usb/usb_library.h"

#include <type_traits>

using usbhub::UsbLibrary;

namespace {

constexpr int32_t kNotSupported = hubabi::kResultNotSupported;

} // namespace

hubabi::IDeviceTree* CreateDeviceTreeUI() {
    return UsbLibrary::Instance().CreateDeviceTree();
}

void FinishedUsingDeviceTreeUI() {
    UsbLibrary::Instance().FinishedUsingDeviceTree();
}

void RegisterNotificationCallback(hubabi::NotificationCallback callback) {
    UsbLibrary::Instance().RegisterCallback(callback);
}

int32_t IsProgrammerManagerRunning() {
    return 0;
}

int32_t StartProgrammerManager(int32_t /*once*/) {
    return kNotSupported;
}

int32_t StopProgrammerManager() {
    return kNotSupported;
}

int32_t GetStorageMode(int32_t /*controller*/, int32_t /*device*/) {
    return hubabi::kStorageNone;
}

int32_t SetStorageMode(int32_t /*controller*/, int32_t /*device*/, int32_t /*mode*/) {
    return kNotSupported;
}

void SetValidationMethod(int32_t /*controller*/, int32_t /*device*/, int32_t /*method*/) {}

int32_t SetConfigurationBlock(int32_t /*controller*/, int32_t /*device*/, const uint8_t* /*bytes*/,
                              uint32_t /*size*/) {
    return kNotSupported;
}

int32_t SetFirmwarImage(int32_t /*controller*/, int32_t /*device*/, const uint8_t* /*bytes*/,
                        uint32_t /*size*/) {
    return kNotSupported;
}

int32_t GetHubStatus(int32_t /*controller*/, int32_t /*device*/) {
    return hubabi::kStatusNewUnprogrammed;
}

void SetProgrammingRequired(int32_t /*controller*/, int32_t /*device*/, int32_t /*flag*/) {}

int32_t GetUUID(int32_t /*controller*/, int32_t /*device*/, uint8_t* /*buffer*/,
                int32_t /*bufferSize*/) {
    return kNotSupported;
}

int32_t CanDeviceBeRemoved(int32_t /*controller*/, int32_t /*device*/) {
    return 1; // nothing is ever being programmed
}

int32_t IsNewDevice(int32_t /*controller*/, int32_t /*device*/) {
    return 0; // no hub settings to take
}

int32_t GetDeviceIndicesUI(const char16_t* devicePath, int32_t* controller, int32_t* device) {
    return UsbLibrary::Instance().GetDeviceIndices(devicePath, controller, device);
}

void DumpOTP(const char16_t* /*devicePath*/, int32_t /*pathLength*/, const char16_t* /*deviceName*/,
             const char16_t* /*portName*/) {}

int32_t GetLibraryInfo(hubabi::LibraryInfo* info) {
    return hubabi::FillLibraryInfo(info, u"USB tree (udev)", u"" TESSARO_VERSION, 0);
}

int32_t GetDevicePortNumber(int32_t controller, int32_t device) {
    return UsbLibrary::Instance().GetPortNumber(controller, device);
}

// Each export has exactly the type the tool resolves it as.
#define USBHUB_CHECK_EXPORT_TYPE(name, result, parameters, fallback)                               \
    static_assert(std::is_same_v<decltype(&name), name##Fn>, #name);
HUBABI_EXPORTS(USBHUB_CHECK_EXPORT_TYPE)
#undef USBHUB_CHECK_EXPORT_TYPE
