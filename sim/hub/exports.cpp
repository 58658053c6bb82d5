// The library's exports: plain C calls with the names and types of hub/hub_abi.h, each
// forwarding to the library object. Nothing else of the library is visible.
#include "sim/hub/exports.h"

#include "sim/hub/library_info.h"
#include "sim/hub/sim_library.h"

#include <type_traits>

using simhub::SimLibrary;

// Every export except GetLibraryInfo forwards its arguments unchanged to the object returned by
// SimLibrary::Instance(), so all callers act on that one object.
hubabi::IDeviceTree* CreateDeviceTreeUI() {
    return SimLibrary::Instance().CreateDeviceTree();
}

void FinishedUsingDeviceTreeUI() {
    SimLibrary::Instance().FinishedUsingDeviceTree();
}

void RegisterNotificationCallback(hubabi::NotificationCallback callback) {
    SimLibrary::Instance().RegisterCallback(callback);
}

int32_t IsProgrammerManagerRunning() {
    return SimLibrary::Instance().IsManagerRunning();
}

int32_t StartProgrammerManager(int32_t once) {
    return SimLibrary::Instance().StartManager(once);
}

int32_t StopProgrammerManager() {
    return SimLibrary::Instance().StopManager();
}

// Devices are addressed throughout by a pair of controller and device indices, which these
// wrappers pass on exactly as received.
int32_t GetStorageMode(int32_t controller, int32_t device) {
    return SimLibrary::Instance().GetStorageMode(controller, device);
}

int32_t SetStorageMode(int32_t controller, int32_t device, int32_t mode) {
    return SimLibrary::Instance().SetStorageMode(controller, device, mode);
}

void SetValidationMethod(int32_t controller, int32_t device, int32_t method) {
    SimLibrary::Instance().SetValidationMethod(controller, device, method);
}

int32_t SetConfigurationBlock(int32_t controller, int32_t device, const uint8_t* bytes,
                              uint32_t size) {
    return SimLibrary::Instance().SetConfigurationBlock(controller, device, bytes, size);
}

// Exported as SetFirmwarImage, the name the ABI declares, and forwards to
// SimLibrary::SetFirmwareImage. Changing the exported name would fail the type check at the end of
// the file.
int32_t SetFirmwarImage(int32_t controller, int32_t device, const uint8_t* bytes, uint32_t size) {
    return SimLibrary::Instance().SetFirmwareImage(controller, device, bytes, size);
}

int32_t GetHubStatus(int32_t controller, int32_t device) {
    return SimLibrary::Instance().GetHubStatus(controller, device);
}

void SetProgrammingRequired(int32_t controller, int32_t device, int32_t flag) {
    SimLibrary::Instance().SetProgrammingRequired(controller, device, flag);
}

int32_t GetUUID(int32_t controller, int32_t device, uint8_t* buffer, int32_t bufferSize) {
    return SimLibrary::Instance().GetUuid(controller, device, buffer, bufferSize);
}

int32_t CanDeviceBeRemoved(int32_t controller, int32_t device) {
    return SimLibrary::Instance().CanDeviceBeRemoved(controller, device);
}

int32_t IsNewDevice(int32_t controller, int32_t device) {
    return SimLibrary::Instance().IsNewDevice(controller, device);
}

int32_t GetDeviceIndicesUI(const char16_t* devicePath, int32_t* controller, int32_t* device) {
    return SimLibrary::Instance().GetDeviceIndices(devicePath, controller, device);
}

void DumpOTP(const char16_t* devicePath, int32_t pathLength, const char16_t* deviceName,
             const char16_t* portName) {
    SimLibrary::Instance().DumpOtp(devicePath, pathLength, deviceName, portName);
}

// Answers from DescribeLibrary without going through SimLibrary::Instance().
int32_t GetLibraryInfo(hubabi::LibraryInfo* info) {
    return simhub::DescribeLibrary(info);
}

int32_t GetDevicePortNumber(int32_t controller, int32_t device) {
    return SimLibrary::Instance().GetPortNumber(controller, device);
}

// Each export has exactly the type the tool resolves it as.
#define SIMHUB_CHECK_EXPORT_TYPE(name, result, parameters, fallback)                               \
    static_assert(std::is_same_v<decltype(&name), name##Fn>, #name);
// HUBABI_EXPORTS calls the macro once per export with its name, result, parameters and fallback.
// Only the name is used: &name must have exactly the pointer type name##Fn, so any drift in a
// signature becomes a compile error that names the export.
HUBABI_EXPORTS(SIMHUB_CHECK_EXPORT_TYPE)
#undef SIMHUB_CHECK_EXPORT_TYPE
