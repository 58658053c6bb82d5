// A fake hub library for the tests of loading and binding: every export of the table as a
// trivial C call, with answers other than the tool's fallbacks so that a test can tell them
// apart. Defines leave exports out:
//   FAKE_HUB_LACKS_CREATE    CreateDeviceTreeUI (start-up cannot walk the tree)
//   FAKE_HUB_LACKS_FINISHED  FinishedUsingDeviceTreeUI (likewise)
//   FAKE_HUB_LACKS_OPTIONAL  the exports the binding stands in for when they are missing
// tests/support/CMakeLists.txt builds the variants (tessaro_add_fake_hub).
#include <cstdint>

// The exports are declared nowhere else: that is the point of a fake.
#pragma GCC diagnostic ignored "-Wmissing-declarations"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef FAKE_HUB_LACKS_CREATE
FAKE_EXPORT void* CreateDeviceTreeUI() {
    return nullptr;
}
#endif
#ifndef FAKE_HUB_LACKS_FINISHED
FAKE_EXPORT void FinishedUsingDeviceTreeUI() {}
#endif
FAKE_EXPORT void RegisterNotificationCallback(void*) {}
FAKE_EXPORT int32_t StopProgrammerManager() {
    return 0;
}
FAKE_EXPORT int32_t SetFirmwarImage(int32_t, int32_t, const uint8_t*, uint32_t) {
    return 0;
}
FAKE_EXPORT void SetProgrammingRequired(int32_t, int32_t, int32_t) {}
FAKE_EXPORT int32_t IsNewDevice(int32_t, int32_t) {
    return 0;
}
FAKE_EXPORT int32_t GetDeviceIndicesUI(const char16_t*, int32_t*, int32_t*) {
    return 0;
}

#ifndef FAKE_HUB_LACKS_OPTIONAL
FAKE_EXPORT int32_t IsProgrammerManagerRunning() {
    return 1;
}
FAKE_EXPORT int32_t StartProgrammerManager(int32_t) {
    return 0;
}
FAKE_EXPORT int32_t GetStorageMode(int32_t, int32_t) {
    return 4;
}
FAKE_EXPORT int32_t SetStorageMode(int32_t, int32_t, int32_t) {
    return 0;
}
FAKE_EXPORT void SetValidationMethod(int32_t, int32_t, int32_t) {}
FAKE_EXPORT int32_t SetConfigurationBlock(int32_t, int32_t, const uint8_t*, uint32_t) {
    return 0;
}
FAKE_EXPORT int32_t GetHubStatus(int32_t, int32_t) {
    return 3;
}
FAKE_EXPORT int32_t GetUUID(int32_t, int32_t, uint8_t*, int32_t) {
    return -1;
}
FAKE_EXPORT int32_t CanDeviceBeRemoved(int32_t, int32_t) {
    return 1;
}
FAKE_EXPORT void DumpOTP(const char16_t*, int32_t, const char16_t*, const char16_t*) {}
FAKE_EXPORT int32_t GetLibraryInfo(void*) {
    return 0;
}
FAKE_EXPORT int32_t GetDevicePortNumber(int32_t, int32_t) {
    return 7;
}
#endif

// How many times this copy of the library was loaded into the process.
namespace {
int32_t loadCount = 0;
__attribute__((constructor)) void CountLoad() {
    ++loadCount;
}
} // namespace
FAKE_EXPORT int32_t FakeLoadCount() {
    return loadCount;
}
