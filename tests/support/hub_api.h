// Every export of a hub library, resolved by name from a library loaded with dlopen (no Qt):
// the library tests call it as a plain C caller does.
#pragma once

#include "hub/hub_abi.h"
#include "tests/support/dl_library.h"

namespace testsupport {

// Holds one function pointer per hub export, each looked up by its exported name through
// DlLibrary::Get. Each field's type comes from the matching typedef in hub_abi.h.
struct HubApi {
    // Every pointer comes from the library passed in. Calls through them are usable only while
    // that library stays loaded, so the DlLibrary must outlive this object's use.
    explicit HubApi(const DlLibrary& library)
        : createTree(library.Get<CreateDeviceTreeUIFn>("CreateDeviceTreeUI")),
          finishedWithTrees(library.Get<FinishedUsingDeviceTreeUIFn>("FinishedUsingDeviceTreeUI")),
          registerCallback(
              library.Get<RegisterNotificationCallbackFn>("RegisterNotificationCallback")),
          isRunning(library.Get<IsProgrammerManagerRunningFn>("IsProgrammerManagerRunning")),
          start(library.Get<StartProgrammerManagerFn>("StartProgrammerManager")),
          stop(library.Get<StopProgrammerManagerFn>("StopProgrammerManager")),
          getStorageMode(library.Get<GetStorageModeFn>("GetStorageMode")),
          setStorageMode(library.Get<SetStorageModeFn>("SetStorageMode")),
          setValidationMethod(library.Get<SetValidationMethodFn>("SetValidationMethod")),
          setConfigurationBlock(library.Get<SetConfigurationBlockFn>("SetConfigurationBlock")),
          setFirmwareImage(library.Get<SetFirmwarImageFn>("SetFirmwarImage")),
          getHubStatus(library.Get<GetHubStatusFn>("GetHubStatus")),
          setProgrammingRequired(library.Get<SetProgrammingRequiredFn>("SetProgrammingRequired")),
          getUuid(library.Get<GetUUIDFn>("GetUUID")),
          canBeRemoved(library.Get<CanDeviceBeRemovedFn>("CanDeviceBeRemoved")),
          isNewDevice(library.Get<IsNewDeviceFn>("IsNewDevice")),
          getDeviceIndices(library.Get<GetDeviceIndicesUIFn>("GetDeviceIndicesUI")),
          dumpOtp(library.Get<DumpOTPFn>("DumpOTP")),
          getLibraryInfo(library.Get<GetLibraryInfoFn>("GetLibraryInfo")),
          getPortNumber(library.Get<GetDevicePortNumberFn>("GetDevicePortNumber")) {}

    // The fake library can be built without CreateDeviceTreeUI or FinishedUsingDeviceTreeUI, so
    // tests for that variant cannot count on these two exports.
    CreateDeviceTreeUIFn createTree;
    FinishedUsingDeviceTreeUIFn finishedWithTrees;
    RegisterNotificationCallbackFn registerCallback;
    // isRunning, start, getStorageMode, setStorageMode, setValidationMethod,
    // setConfigurationBlock, getHubStatus, getUuid, canBeRemoved, dumpOtp, getLibraryInfo and
    // getPortNumber bind the exports that the fake's FAKE_HUB_LACKS_OPTIONAL variant leaves out.
    IsProgrammerManagerRunningFn isRunning;
    StartProgrammerManagerFn start;
    StopProgrammerManagerFn stop;
    // Against the fake library this returns 4.
    GetStorageModeFn getStorageMode;
    SetStorageModeFn setStorageMode;
    SetValidationMethodFn setValidationMethod;
    SetConfigurationBlockFn setConfigurationBlock;
    // The export is spelled SetFirmwarImage, and the lookup must keep that exact spelling even
    // though the field uses the full word.
    SetFirmwarImageFn setFirmwareImage;
    // Against the fake library this returns 3.
    GetHubStatusFn getHubStatus;
    SetProgrammingRequiredFn setProgrammingRequired;
    // Against the fake library this returns -1.
    GetUUIDFn getUuid;
    CanDeviceBeRemovedFn canBeRemoved;
    IsNewDeviceFn isNewDevice;
    GetDeviceIndicesUIFn getDeviceIndices;
    DumpOTPFn dumpOtp;
    GetLibraryInfoFn getLibraryInfo;
    // Against the fake library this returns 7, and the fake's isRunning and canBeRemoved return 1.
    GetDevicePortNumberFn getPortNumber;
};

} // namespace testsupport
