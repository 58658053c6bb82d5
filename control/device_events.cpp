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
    // The serial number was taken when it was handed out: success settles it, failure gives
    // it back to the next attempt. A final report that comes again for a board that has not
    // arrived anew since is the same attempt.
    const QString board = BoardKey(path);
    if (lastRun_.reportedBoards.contains(board)) {
        log.Log(2, "Status %d for %s was reported before", status, qUtf8Printable(path));
        return;
    }
    std::optional<GiveBackProblem> problem;
    const bool settled = ledger_.Settle(path, status, HubStatusText(status), &problem);
    ReportGiveBack(problem);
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
    ShowCounters();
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
    const int32_t eventCode = event.Code();
    void* const data = event.Get();
    switch (eventCode) {
    case hubabi::kEventStatusChanged:
    case hubabi::kEventStatusReport: {
        if (data == nullptr) {
            return;
        }
        const auto* block = static_cast<const hubabi::StatusBlock*>(data);
        // The path is read only within the block, terminated or not.
        const QString path = FromUtf16Bounded(block->devicePath, hubabi::kStatusBlockPathUnits);
        const int32_t status = block->hubStatus;
        int controller = 0;
        int position = 0;
        CDeviceData* record = GetNodeIndexFromDevicePath(path, controller, position)
                                  ? RecordAt(controller, position)
                                  : nullptr;
        if (eventCode == hubabi::kEventStatusReport) {
            // Also for a board that left the tree before its report was handled: its number
            // is settled all the same.
            SettleFinalStatus(path, status, record != nullptr);
        }
        if (record == nullptr) {
            log.Log(2, "Status %d for %s, which is not in the tree", status, qUtf8Printable(path));
            return;
        }
        boards_->OnHubStatus(record->GetInternalPortName(), status);
        if (eventCode == hubabi::kEventStatusChanged) {
            AddStatus(QString::fromLatin1(kStatusChanged)
                          .arg(record->GetPortName(), HubStatusText(status)));
            if (status >= hubabi::kStatusProgrammedAndVerified &&
                status <= hubabi::kStatusOtpFull) {
                window_.ShowStartButton();
            }
        } else {
            InvalidateTree();
            AddStatus(QString::fromLatin1(kStatusReport)
                          .arg(record->GetPortName(), HubStatusText(status)));
        }
        return;
    }
    case hubabi::kEventArrived:
    case hubabi::kEventRemoved: {
        if (data == nullptr) {
            return;
        }
        const QString path = FromUtf16(static_cast<const char16_t*>(data));
        const bool arrived = eventCode == hubabi::kEventArrived;
        if (arrived) {
            lastRun_.reportedBoards.remove(BoardKey(path)); // a new board may come by that path
        } else {
            ledger_.Leave(path); // before its final status: its number is skipped
        }
        AddStatus(QString::fromLatin1(arrived ? kDeviceArrived : kDeviceRemoved));
        log.Log(2, "%s : %s", arrived ? kDeviceArrived : kDeviceRemoved, qUtf8Printable(path));
        EnumUSB(path, arrived);
        return;
    }
    case hubabi::kEventManagerState: {
        AddStatus(ManagerStateText(hubabi::EventDataToInteger(data)));
        InvalidateTree();
        return;
    }
    case hubabi::kEventOther:
        return; // nothing to do but free the block
    case hubabi::kEventRepaint:
        InvalidateTree();
        return;
    case hubabi::kEventRunEnded: {
        const int32_t result = hubabi::EventDataToInteger(data);
        QString problem;
        if (ledger_.Counters() == nullptr && !SelectCounterStore()) {
            log.Log(2, "No serial counters to write back");
        }
        if (!ledger_.EndRun(&problem)) {
            const QString text = QString::fromLatin1(kCountersNotSaved).arg(problem);
            log.LogText(2, text.toStdString());
            AddStatus(text);
            ++lastRun_.counterWriteFailures;
        }
        ShowCounters();
        lastRun_.ended = true;
        lastRun_.endResult = result;
        if (result != hubabi::kRunAllSucceeded && result != hubabi::kRunNothingToDo) {
            MessageBox(QString::fromLatin1(kSomeOperationFailed), MessageIcon::Warning);
        }
        window_.ShowStartButton();
        return;
    }
    default:
        return;
    }
}
