// The hub programmer library's binary interface, as the tool and the simulated bench both
// see it. Plain C++ without Qt: exports are C calls resolved by name, the device tree is
// reached through two interfaces of virtual operations, text is UTF-16 (char16_t) on every
// platform so that event blocks have the same layout everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace hubabi {

// Original file name of the library; the loader turns it into the platform's file name.
inline constexpr const char* kLibraryName = "TessaroKDXLib.dll";

// Device types reported by IDeviceNode::GetType. Only kHub matters to the tool; the others
// are what the simulated bench reports.
inline constexpr int32_t kDeviceTypeController = 0;
inline constexpr int32_t kDeviceTypeDevice = 1;
inline constexpr int32_t kDeviceTypeHub = 2;
// What the tool reports for a position it cannot look up.
inline constexpr int32_t kDeviceTypeUnknown = 6;

// Storage modes; the same numbers are the topology's memory types.
enum StorageMode : int32_t {
    kStorageSpiPartialCfg = 0,
    kStorageSpiCopyFromOtp = 1,
    kStorageSpi = 2,
    kStorageOtp = 3,
    kStorageNone = 4,
};

// Validation methods for SetValidationMethod.
enum ValidationMethod : int32_t {
    kValidateVerify = 0,
    kValidateNone = 2,
};

// Hub status codes (GetHubStatus and the status block of events 0 and 1).
enum HubStatus : int32_t {
    kStatusNewUnprogrammed = 0,
    kStatusFailureOpening = 1,
    kStatusProgramming = 2,
    kStatusProgrammed = 3,
    kStatusFailedProgramming = 4,
    kStatusVerified = 5,
    kStatusFailedVerify = 6,
    kStatusProgrammedAndVerified = 7,
    kStatusFailedProgramVerify = 8,
    kStatusVerifying = 9,
    kStatusProgrammingAndVerifying = 10,
    kStatusInsufficientSpace = 11,
    kStatusSpiAccessError = 12,
    kStatusOtpFull = 13,
};
inline constexpr int32_t kHubStatusCount = 14;

// Event codes handed to the notification callback.
enum EventCode : int32_t {
    kEventStatusChanged = 0, // data: StatusBlock*
    kEventStatusReport = 1,  // data: StatusBlock*
    kEventArrived = 2,       // data: NUL-terminated char16_t device path
    kEventRemoved = 3,       // data: NUL-terminated char16_t device path
    kEventManagerState = 4,  // data: the state 0-4, carried in the pointer value
    kEventOther = 5,         // data: a block, or null
    kEventRepaint = 6,       // data: a block, or null
    kEventRunEnded = 7,      // data: the result 0-2, carried in the pointer value
};

// Programmer manager states (event 4).
enum ManagerState : int32_t {
    kManagerReady = 0,
    kManagerStarted = 1,
    kManagerFinished = 2,
    kManagerNothingToDo = 3,
    kManagerUnknown = 4,
};

// Results of a run (event 7).
enum RunResult : int32_t {
    kRunAllSucceeded = 0,
    kRunNothingToDo = 1,
    kRunSomeFailed = 2,
};

// Blocks of events 0 and 1: the device path as NUL-terminated UTF-16 from byte 0, the hub
// status as int32 at byte 404. Every block (status and text) is allocated with std::malloc
// by the library and freed with std::free by whoever receives the event, exactly once.
inline constexpr std::size_t kStatusBlockPathUnits = 202;
struct StatusBlock {
    char16_t devicePath[kStatusBlockPathUnits];
    int32_t hubStatus;
};
static_assert(offsetof(StatusBlock, hubStatus) == 404, "status block layout");
static_assert(sizeof(StatusBlock) == 408, "status block size");

// Integer payloads of events 4 and 7 travel in the data pointer itself.
inline void* IntegerToEventData(int32_t value) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(value));
}
inline int32_t EventDataToInteger(const void* data) {
    return static_cast<int32_t>(reinterpret_cast<std::intptr_t>(data));
}

// Nodes of a device tree. Every node obtained with IDeviceTree::GetDevice is released once,
// with Release(1). Texts stay valid until the node is released.
class IDeviceNode {
public:
    virtual int32_t GetType() = 0;
    virtual int32_t GetParentIndex() = 0;
    virtual const char16_t* GetInstanceId() = 0; // may be null
    virtual const char16_t* GetDescription() = 0;
    virtual const char16_t* GetDevicePath() = 0;
    virtual void Release(int32_t flags) = 0;

protected:
    ~IDeviceNode() = default;
};

// A snapshot of the USB tree. Owned by the library; it stays valid until the library frees
// it in FinishedUsingDeviceTreeUI (which keeps the newest snapshot).
class IDeviceTree {
public:
    virtual int32_t GetDeviceCount(int32_t controller) = 0;
    virtual int32_t GetControllerCount() = 0;
    virtual IDeviceNode* GetDevice(int32_t controller, int32_t device) = 0;

protected:
    ~IDeviceTree() = default;
};

// The notification callback: runs on a library thread.
using NotificationCallback = bool (*)(void* data, int32_t eventCode);

// What a library tells about itself (GetLibraryInfo). The caller sets structSize to the size
// it knows and zeroes the rest; the library fills what fits, NUL-terminated, and answers 1.
inline constexpr std::size_t kLibraryTextUnits = 64;
struct LibraryInfo {
    uint32_t structSize;
    uint32_t flags; // kLibraryProgramsHubs
    char16_t name[kLibraryTextUnits];
    char16_t version[kLibraryTextUnits];
};
// The library programs and verifies hubs (a library without it only shows the USB tree).
inline constexpr uint32_t kLibraryProgramsHubs = 1U << 0;

// What a library that only shows the USB tree answers to the programming calls.
inline constexpr int32_t kResultNotSupported = -103;

// Fills `info` the way GetLibraryInfo does: every field that fits in info->structSize, texts
// cut to fit with their terminator. 0 (nothing filled) for a null `info` or one too small to
// hold the flags.
inline int32_t FillLibraryInfo(LibraryInfo* info, const char16_t* name, const char16_t* version,
                               uint32_t flags) {
    if (info == nullptr || info->structSize < offsetof(LibraryInfo, name)) {
        return 0;
    }
    info->flags = flags;
    const auto copy = [&](char16_t* to, std::size_t offset, const char16_t* from) {
        if (info->structSize < offset + sizeof(LibraryInfo::name)) {
            return;
        }
        std::size_t i = 0;
        for (; i + 1 < kLibraryTextUnits && from[i] != u'\0'; ++i) {
            to[i] = from[i];
        }
        to[i] = u'\0';
    };
    copy(info->name, offsetof(LibraryInfo, name), name);
    copy(info->version, offsetof(LibraryInfo, version), version);
    return 1;
}

// What the tool answers in place of an export the library lacks (see HUBABI_EXPORTS): a
// failure for the calls whose 0 means success, 2 for SetStorageMode, and nothing for a call
// without result.
inline constexpr int32_t kResultExportMissing = -102;
inline constexpr int32_t kResultStorageModeNotSet = 2;
struct NoAnswer {};
inline constexpr NoAnswer kNoAnswer{};

} // namespace hubabi

// Every export, in the order of the library's table: X(name, result, parameters, fallback).
// The list gives the names, the function pointer types (the name with a Fn suffix) and the
// tool's binding; the fallback is what the binding answers in place of an export the library
// lacks, the same answer the tool gives without a library.
// Each export's contract stands above it: what it returns and whether it blocks. Every export
// is called on the event thread (the thread that runs CSheet), one call at a time; only the
// notification callback runs on the library's threads. A device is addressed by its position
// (controller, device) in the tree CreateDeviceTreeUI gave last.
// The last two are optional additions of ours; a vendor's library may lack them. Topology
// strings use GetDevicePortNumber (enumeration.cpp).
// clang-format off
#define HUBABI_EXPORTS(X)                                                                          \
    /* The library's snapshot of the USB tree (null: none). It stays as it is, and positions    */ \
    /* refer to it, until FinishedUsingDeviceTreeUI. Reads the tree; waits for no device.       */ \
    X(CreateDeviceTreeUI, hubabi::IDeviceTree*, (), nullptr)                                       \
    /* No result. The tool is done with the trees handed out (every node released); called      */ \
    /* before each enumeration. Returns at once.                                                */ \
    X(FinishedUsingDeviceTreeUI, void, (), hubabi::kNoAnswer)                                      \
    /* No result. Events go to `callback` from now on, on a library thread. Returns at once;    */ \
    /* called once, at start-up.                                                                */ \
    X(RegisterNotificationCallback, void, (hubabi::NotificationCallback callback),                 \
      hubabi::kNoAnswer)                                                                           \
    /* Nonzero while a run is active. Returns at once.                                          */ \
    X(IsProgrammerManagerRunning, int32_t, (), 0)                                                  \
    /* 0: a run started (once = 1: one pass; 0: automated). Returns without waiting for the     */ \
    /* run, which reports through the callback and ends with event 7.                           */ \
    X(StartProgrammerManager, int32_t, (int32_t once), hubabi::kResultExportMissing)               \
    /* 0: the run was asked to end. Returns without waiting for it (event 7 tells the end).     */ \
    X(StopProgrammerManager, int32_t, (), hubabi::kResultExportMissing)                            \
    /* The storage mode the library holds for the position. Returns at once.                    */ \
    X(GetStorageMode, int32_t, (int32_t controller, int32_t device), hubabi::kStorageNone)         \
    /* 0: the mode is set. Returns at once.                                                     */ \
    X(SetStorageMode, int32_t, (int32_t controller, int32_t device, int32_t mode),                 \
      hubabi::kResultStorageModeNotSet)                                                            \
    /* No result (kValidateVerify or kValidateNone). Returns at once.                           */ \
    X(SetValidationMethod, void, (int32_t controller, int32_t device, int32_t method),             \
      hubabi::kNoAnswer)                                                                           \
    /* 0: accepted for the next run; the library copies the bytes. Returns without writing      */ \
    /* the board (the run writes it).                                                           */ \
    X(SetConfigurationBlock, int32_t,                                                              \
      (int32_t controller, int32_t device, const uint8_t* bytes, uint32_t size),                   \
      hubabi::kResultExportMissing)                                                                \
    /* 0: accepted for the next run, as SetConfigurationBlock.                                  */ \
    X(SetFirmwarImage, int32_t,                                                                    \
      (int32_t controller, int32_t device, const uint8_t* bytes, uint32_t size),                   \
      hubabi::kResultExportMissing)                                                                \
    /* The hub status 0-13. Returns at once.                                                    */ \
    X(GetHubStatus, int32_t, (int32_t controller, int32_t device), hubabi::kStatusNewUnprogrammed) \
    /* No result (flag 1: the next run programs the hub). Returns at once.                      */ \
    X(SetProgrammingRequired, void, (int32_t controller, int32_t device, int32_t flag),            \
      hubabi::kNoAnswer)                                                                           \
    /* Fills 16 bytes of the hub's UUID; negative: none. Returns at once.                       */ \
    X(GetUUID, int32_t,                                                                            \
      (int32_t controller, int32_t device, uint8_t* buffer, int32_t bufferSize),                   \
      hubabi::kResultExportMissing)                                                                \
    /* Nonzero: the device may be unplugged now. Returns at once.                               */ \
    X(CanDeviceBeRemoved, int32_t, (int32_t controller, int32_t device), 0)                        \
    /* 1: the device is new to the library (arrived unprogrammed). Returns at once.             */ \
    X(IsNewDevice, int32_t, (int32_t controller, int32_t device), 0)                               \
    /* 1: found, with its position in the tree CreateDeviceTreeUI gave last (paths compared     */ \
    /* ignoring case). Returns at once.                                                         */ \
    X(GetDeviceIndicesUI, int32_t,                                                                 \
      (const char16_t* devicePath, int32_t* controller, int32_t* device), 0)                       \
    /* No result. Reads the hub's OTP memory and writes the dump before it returns: it          */ \
    /* blocks for the device and the file.                                                      */ \
    X(DumpOTP, void,                                                                               \
      (const char16_t* devicePath, int32_t pathLength, const char16_t* deviceName,                 \
       const char16_t* portName),                                                                  \
      hubabi::kNoAnswer)                                                                           \
    /* 1: `info` filled; 0: the library does not describe itself (the tool then takes it        */ \
    /* for one that programs hubs). Returns at once.                                            */ \
    X(GetLibraryInfo, int32_t, (hubabi::LibraryInfo* info), 0)                                     \
    /* The port (1 and up) the device is plugged into on its parent; 0: not known. Returns      */ \
    /* at once.                                                                                 */ \
    X(GetDevicePortNumber, int32_t, (int32_t controller, int32_t device), 0)
// clang-format on

// The exports, as plain C calls: CreateDeviceTreeUIFn and so on.
extern "C" {
#define HUBABI_FUNCTION_TYPE(name, result, parameters, fallback)                                   \
    using name##Fn = result(*) parameters;
HUBABI_EXPORTS(HUBABI_FUNCTION_TYPE)
#undef HUBABI_FUNCTION_TYPE
}

namespace hubabi {

// The exports by name, in table order.
enum class Export : std::size_t {
#define HUBABI_EXPORT_ENUMERATOR(name, result, parameters, fallback) name,
    HUBABI_EXPORTS(HUBABI_EXPORT_ENUMERATOR)
#undef HUBABI_EXPORT_ENUMERATOR
};
inline constexpr const char* kExportNames[] = {
#define HUBABI_EXPORT_NAME(name, result, parameters, fallback) #name,
    HUBABI_EXPORTS(HUBABI_EXPORT_NAME)
#undef HUBABI_EXPORT_NAME
};
inline constexpr std::size_t kExportCount = std::size(kExportNames);

inline constexpr const char* ExportName(Export e) {
    return kExportNames[static_cast<std::size_t>(e)];
}

} // namespace hubabi
