// CSheet: the library's notifications, handled on the UI thread.
#include "app/device_event.h"
#include "app/sheet.h"
#include "hub/device_data.h"
#include "hub/hub_status_text.h"
#include "hub/utf16_text.h"
#include "log/logger.h"
#include "pages/board_view_model.h"
#include "topology/tcf_data.h"

namespace {

constexpr const char* kStatusChanged = "Status of %1 changed to %2";
constexpr const char* kStatusReport = "Status of %1 : %2";
constexpr const char* kDeviceArrived = "Device Arrived";
constexpr const char* kDeviceRemoved = "Device Removed";
constexpr const char* kSomeOperationFailed = "Operation on one or more device failed";
constexpr const char* kCountersNotSaved = "Serial counters not saved: %1";

} // namespace

void CSheet::SettleFinalStatus(const QString& path, int32_t status, bool inTree) {
    CLogger log("CSheet::SettleFinalStatus");
    if (!IsSuccessStatus(status) && !IsFailureStatus(status)) {
        return;
    }
    // The serial number was taken when it was handed out: success settles it; a failure
    // quarantines it, or gives it back when nothing reached the board. A final report that
    // comes again for a board that has not arrived anew since is the same attempt.
    const QString board = BoardKey(path);
    if (lastRun_.reportedBoards.contains(board)) {
        log.Log(CLogger::kLevelMessage, "Status %d for %s was reported before", status,
                qUtf8Printable(path));
        return;
    }
    const bool settled = ledger_.Settle(path, status, HubStatusText(status));
    if (!settled && !inTree) {
        return; // no board of this run
    }
    lastRun_.reportedBoards.insert(board);
    lastRun_.attemptedBoards.insert(board);
    if (IsSuccessStatus(status)) {
        ++lastRun_.hubSuccesses;
    } else {
        ++lastRun_.hubFailures;
    }
}

int CSheet::DeviceEvent(void* data, int32_t eventCode) {
    return DeviceEvent(EventData(eventCode, data));
}

int CSheet::DeviceEvent(EventData event) {
    SheetLock lock(sheetLock);
    UpdateHubStatus(event);
    return 0; // the block goes with `event`
}

void CSheet::UpdateHubStatus(const EventData& event) {
    CLogger log("CSheet::UpdateHubStatus");
    SheetLock lock(sheetLock);
    void* const data = event.Get();
    switch (const int32_t eventCode = event.Code()) {
    case hubabi::kEventStatusChanged:
    case hubabi::kEventStatusReport:
        if (data != nullptr) {
            OnHubStatusEvent(log, eventCode, *static_cast<const hubabi::StatusBlock*>(data));
        }
        return;
    case hubabi::kEventArrived:
    case hubabi::kEventRemoved:
        if (data != nullptr) {
            OnDeviceArrivedOrRemoved(log, eventCode == hubabi::kEventArrived,
                                     FromUtf16(static_cast<const char16_t*>(data)));
        }
        return;
    case hubabi::kEventManagerState:
        AddStatus(ManagerStateText(hubabi::EventDataToInteger(data)));
        InvalidateTree();
        return;
    case hubabi::kEventOther:
        return; // nothing to do but free the block
    case hubabi::kEventRepaint:
        InvalidateTree();
        return;
    case hubabi::kEventRunEnded:
        OnRunEnded(hubabi::EventDataToInteger(data));
        return;
    default:
        return;
    }
}

void CSheet::OnHubStatusEvent(CLogger& log, int32_t eventCode, const hubabi::StatusBlock& block) {
    // The path is read only within the block, terminated or not.
    const QString path = FromUtf16Bounded(block.devicePath, hubabi::kStatusBlockPathUnits);
    const int32_t status = block.hubStatus;
    int controller = 0;
    int position = 0;
    CDeviceData* record = GetNodeIndexFromDevicePath(path, controller, position)
                              ? RecordAt(controller, position)
                              : nullptr;
    if (eventCode == hubabi::kEventStatusReport) {
        // Also for a board that left the tree before its report was handled: its number is
        // settled all the same.
        SettleFinalStatus(path, status, record != nullptr);
    }
    if (record == nullptr) {
        log.Log(CLogger::kLevelMessage, "Status %d for %s, which is not in the tree", status,
                qUtf8Printable(path));
        return;
    }
    boards_->OnHubStatus(record->GetInternalPortName(), status);
    if (eventCode == hubabi::kEventStatusChanged) {
        AddStatus(
            QString::fromLatin1(kStatusChanged).arg(record->GetPortName(), HubStatusText(status)));
        if (status >= hubabi::kStatusProgrammedAndVerified && status <= hubabi::kStatusOtpFull) {
            window_.ShowStartButton();
        }
    } else {
        InvalidateTree();
        AddStatus(
            QString::fromLatin1(kStatusReport).arg(record->GetPortName(), HubStatusText(status)));
    }
}

void CSheet::OnDeviceArrivedOrRemoved(CLogger& log, bool arrived, const QString& path) {
    if (arrived) {
        lastRun_.reportedBoards.remove(BoardKey(path)); // a new board may come by that path
    } else {
        // Before its final status: a number on its way goes back, one written is skipped.
        ledger_.Leave(path);
        DropPreparationsOf(path);
    }
    AddStatus(QString::fromLatin1(arrived ? kDeviceArrived : kDeviceRemoved));
    log.Log(CLogger::kLevelMessage, "%s : %s", arrived ? kDeviceArrived : kDeviceRemoved,
            qUtf8Printable(path));
    EnumUSB(path, arrived);
}

void CSheet::OnRunEnded(int32_t result) {
    // Boards still waiting for their numbers will not be programmed by this run.
    for (const auto& [id, preparation] : preparing_) {
        boards_->SetWaiting(preparation.port, false);
    }
    preparing_.clear();
    waitingForRecord_.clear();
    // The write-back is done away from this thread; the run is over once it is.
    ledger_.EndRun(currentTopologyFile, [this, result](Expected<void> written) {
        CLogger ended("CSheet::RunEnded");
        if (!written) {
            TraceStatus(ended, QString::fromLatin1(kCountersNotSaved).arg(written.Error().text));
            ++lastRun_.counterWriteFailures;
        }
        // The run is over once its counters show every board of it.
        ledger_.RefreshCounters([this, result] {
            lastRun_.ended = true;
            lastRun_.endResult = result;
            // START is back before the warning, which may stay open a while.
            window_.ShowStartButton();
            if (result != hubabi::kRunAllSucceeded && result != hubabi::kRunNothingToDo) {
                MessageBox(QString::fromLatin1(kSomeOperationFailed), MessageIcon::Warning);
            }
        });
    });
}
