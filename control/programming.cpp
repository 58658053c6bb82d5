// CSheet: preparing the hubs and running the library's programmer manager.
#include "app/deferred_notices.h"
#include "app/sheet.h"
#include "hub/device_data.h"
#include "hub/hub_library.h"
#include "hub/library_object.h"
#include "hub/parser_abi.h"
#include "hub/utf16_text.h"
#include "ledger/record_csv.h"
#include "log/logger.h"
#include "pages/board_view_model.h"
#include "topology/durable_file.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"

#include <QDir>

namespace {

constexpr const char* kCouldNotStart = "Programming could not be started";
constexpr const char* kStarted = "Started programming";
constexpr const char* kCannotStart = "Cannot start programming";
constexpr const char* kParserNotLoaded =
    "Failed Loading ConfigParser DLL in SetConfigBlock in CDeviceData";
constexpr const char* kParserEntryMissing =
    "Failed GetProcAddress for CreateParser in ConfigParser DLL from CDeviceData::SetConfigBlock";
constexpr const char* kSerialError = "%1 : Error Serial Generation : %2";
constexpr const char* kCurrentSerial = "%1 : Current Serial Number : %2";
constexpr const char* kFirmwareError = "%1 : ERROR Setting firmware image";
constexpr const char* kBlockError = "%1 : Error setting configuration block";
constexpr const char* kBlockErrorSingle =
    "%1 : Error setting configuration block : ERROR_CODE - %2";
constexpr const char* kFileNotRead = "%1 : Cannot read %2";
constexpr const char* kSerialNotSaved = "%1 : Serial number not handed out: %2";
constexpr const char* kSerialGiveBackNotSaved = "Serial counter of %1 not saved: %2";
constexpr const char* kPreparationFailed = "the preparation failed";
constexpr const char* kManagerRefused = "the programmer manager did not start";

// What an attempt was to do, as the production record names it.
constexpr const char* kActionProgram = "program";
constexpr const char* kActionVerify = "verify";
constexpr const char* kActionProgramVerify = "program+verify";
constexpr const char* kActionImage = "firmware image";
constexpr const char* kActionNone = "none";

} // namespace

bool CSheet::GetProgrammerStatus() {
    CLogger log("CSheet::GetProgrammerStatus");
    return MainEntries().IsProgrammerManagerRunning() != 0;
}

bool CSheet::StartProgramming() {
    CLogger log("CSheet::StartProgramming");
    const bool once = executeOnce_;
    if (!MainProvides(hubabi::Export::IsProgrammerManagerRunning)) {
        return false;
    }
    if (!libraryModule->Description().programsHubs) {
        // Nothing would be prepared or written: say why instead of failing hub by hub.
        AddStatus(QString::fromLatin1(kCannotStart) + QStringLiteral(": ") +
                  QString::fromLatin1(kShowsTreeOnly));
        return false;
    }
    if (MainEntries().IsProgrammerManagerRunning() != 0) {
        AddStatus(QString::fromLatin1(kCouldNotStart));
        return false;
    }
    if (!CheckCountersBeforeStart()) {
        return false;
    }
    lastRun_ = RunRecord{};
    lastRun_.selectedHubs = HubsSelectedForAnOperation();
    ledger_.BeginRun(once ? QStringLiteral("once") : QStringLiteral("automated"),
                     currentTopologyFile);
    ledger_.BeginPreparation();
    {
        // The preparation's message boxes come once its serial numbers are given back.
        const DeferredNotices::Scope defer(*notices_);
        if (!PrepareProgramming()) {
            ++lastRun_.preparationFailures;
            GiveBackPreparationSerials(QString::fromLatin1(kPreparationFailed));
            ShowCounters();
            return false;
        }
    }
    log.Log(2, "Calling StartProgramming after prepare programming");
    const int32_t result = MainEntries().StartProgrammerManager(once ? 1 : 0);
    log.Log(2, "Returned after calling StartProgramming");
    if (result != 0) {
        // The numbers handed out were never used.
        GiveBackPreparationSerials(QString::fromLatin1(kManagerRefused));
    }
    ledger_.EndPreparation();
    ShowCounters();
    lastRun_.started = result == 0;
    AddStatus(QString::fromLatin1(result == 0 ? kStarted : kCannotStart));
    return result == 0;
}

std::vector<SelectedHub> CSheet::HubsSelectedForAnOperation() {
    const CTCFData& store = CTCFData::Instance();
    std::vector<SelectedHub> selected;
    for (const auto& table : deviceTable) {
        for (CDeviceData* record : table) {
            if (record == nullptr || record->GetTopoLogy() != kTopologyWithOperation) {
                continue;
            }
            const int node = record->GetTCFIndex();
            if (store.GetProgramRequiredOption(node) || store.GetVerifyOption(node)) {
                selected.push_back(
                    {BoardKey(DevicePathOf(*record)), record->GetInternalPortName()});
            }
        }
    }
    return selected;
}

bool CSheet::StopProgramming() {
    CLogger log("CSheet::StopProgramming");
    return MainEntries().StopProgrammerManager() == 0;
}

bool CSheet::PrepareProgramming(const QString& devicePath) {
    CLogger log("CSheet::PrepareProgramming");
    SheetLock lock(sheetLock);
    ScopedLibrary parserLibrary(QString::fromLatin1(hubabi::kParserLibraryName));
    if (!parserLibrary.Load()) {
        log.Log(2, "%s", qUtf8Printable(parserLibrary.ErrorString()));
        MessageBox(QString::fromLatin1(kParserNotLoaded));
        return false;
    }
    const auto createParser = parserLibrary.Resolve<CreateParserFn>("CreateParser");
    if (createParser == nullptr) {
        MessageBox(QString::fromLatin1(kParserEntryMissing));
        return false;
    }

    bool ok = true;
    int32_t controller = 0;
    int32_t device = 0;
    const bool single = !devicePath.isEmpty() && MainEntries().GetDeviceIndicesUI(
                                                     Utf16(devicePath), &controller, &device) == 1;
    if (!devicePath.isEmpty() && !single) {
        // The arrived device is gone again. Preparing every hub instead would have the running
        // manager program boards again that this run already finished, burning OTP writes and
        // serial numbers.
        log.Log(2, "%s is not attached; nothing prepared", qUtf8Printable(devicePath));
        ok = false;
    } else if (single) {
        CDeviceData* record = RecordAt(controller, device);
        if (record == nullptr) {
            log.Log(2, "controller id %d, device id %d : list controller %d", controller, device,
                    static_cast<int>(deviceTable.size()));
            ok = false;
        } else {
            const int mode = record->GetStorageMode();
            const int deviceType = record->GetDeviceType();
            if (deviceType != hubabi::kDeviceTypeHub || mode == kMemoryNone) {
                log.Log(2, "Debug LOG: i = %u, j = %u, DevType = %d, sMode = %d",
                        static_cast<unsigned>(controller), static_cast<unsigned>(device),
                        deviceType, mode);
            } else {
                log.Log(2, "Setting Config Block for device %s",
                        qUtf8Printable(record->GetInternalPortName()));
                ok = PrepareHub(*record, mode, createParser, PrepareReport::StatusBox);
            }
        }
    } else {
        log.Log(2, "Begin : Preparing Devices");
        for (const auto& table : deviceTable) {
            for (CDeviceData* record : table) {
                if (record == nullptr || record->GetDeviceType() != hubabi::kDeviceTypeHub) {
                    continue;
                }
                const int mode = record->GetStorageMode();
                if (mode == kMemoryNone) {
                    continue;
                }
                log.Log(2, "%s : Setting Config Block",
                        qUtf8Printable(record->GetInternalPortName()));
                if (!PrepareHub(*record, mode, createParser, PrepareReport::MessageBox)) {
                    return false;
                }
            }
        }
        log.Log(2, "End : Preparing Devices");
    }
    return ok;
}

bool CSheet::PrepareHub(CDeviceData& record, int mode, CreateParserFn createParser,
                        PrepareReport report) {
    CLogger log("CSheet::PrepareHub");
    if (!PartFamilyAllows(record)) {
        return false; // nothing of this position's goes onto a device of another family
    }
    const QString port = record.GetInternalPortName();
    if (mode == kMemorySpiCopyFromOtp || mode == kMemorySpi) {
        const QString instanceId = record.GetDeviceInstanceID();
        log.Log(2, "%s : Setting Firmware Image", qUtf8Printable(instanceId));
        const AttemptInfo attempt = AttemptOf(record, mode);
        ledger_.Reserve(attempt, QString());
        const int error = record.SetSPIFwImage();
        if (error != 0) {
            const QString text = QString::fromLatin1(kFirmwareError).arg(instanceId);
            window_.AppendStatus(kProgrammerPage, text);
            log.Log(2, "%s: ERRORCODE - %d", qUtf8Printable(text), error);
            ReportUnreadFile(record, error);
            ReportGiveBack(ledger_.PreparationFailed(attempt.devicePath, text));
            return false;
        }
        return true;
    }
    if (mode != kMemorySpiPartialCfg && mode != kMemoryOtp) {
        log.Log(2, "%s : storage mode %d takes nothing", qUtf8Printable(port), mode);
        return true;
    }

    const int node = record.GetTCFIndex();
    CTCFData& store = CTCFData::Instance();
    const int serialType = node >= 0 ? store.GetSerialType(node) : kSerialNone;
    const bool needsSerial =
        node >= 0 && store.GetProgramRequiredOption(node) && serialType != kSerialNone;
    const AttemptInfo attempt = AttemptOf(record, mode);
    QString serial;
    if (needsSerial) {
        int code = SERIAL_OK;
        if (serialType == kSerialCopyUuid) {
            serial = record.GetSerialFromUUID();
        } else if (HasSerialScheme(serialType)) {
            code = HandOutSerial(record, attempt, serial);
        }
        if (code != SERIAL_OK) {
            // Before the message box: its event loop may handle a device event that builds
            // the records again, and `record` with them. A hub whose number could not be
            // taken must not be programmed with an old block either.
            record.SetProgramRequired();
            record.SetValidationMethod(hubabi::kValidateNone);
            if (code == SerialTaken::kNotStored) {
                return false; // HandOutSerial reported why
            }
            const QString text = QString::fromLatin1(kSerialError)
                                     .arg(port, QString::fromLatin1(SerialErrorText[code]));
            log.LogText(2, text.toStdString());
            if (report == PrepareReport::StatusBox) {
                window_.AppendStatus(kProgrammerPage, text);
            } else {
                MessageBox(text);
            }
            return false;
        }
        const QString text = QString::fromLatin1(kCurrentSerial).arg(port, serial);
        window_.AppendStatus(kProgrammerPage, text);
        boards_->OnSerial(port, serial);
        log.LogText(2, text.toStdString());
    }
    if (!HasSerialScheme(serialType) || !needsSerial) {
        ledger_.Reserve(attempt, serial); // a scheme's number was recorded as it was taken
    }
    log.Log(2, "Serial string is %s", qUtf8Printable(serial));
    const int error = record.SetConfigBlock(createParser, serial);
    if (error != 0) {
        QString text;
        if (report == PrepareReport::StatusBox) {
            text = QString::fromLatin1(kBlockErrorSingle).arg(port).arg(error);
            log.LogText(2, text.toStdString());
            window_.AppendStatus(kProgrammerPage, text);
        } else {
            text = QString::fromLatin1(kBlockError).arg(port);
            window_.AppendStatus(kProgrammerPage, text);
            log.Log(2, "%s: ERRORCODE - %d", qUtf8Printable(text), error);
        }
        ReportUnreadFile(record, error);
        ReportGiveBack(ledger_.PreparationFailed(attempt.devicePath, text));
        return false;
    }
    return true;
}

void CSheet::ReportUnreadFile(const CDeviceData& record, int error) {
    if (error == CDeviceData::kFileUnreadable) {
        window_.AppendStatus(kProgrammerPage,
                             QString::fromLatin1(kFileNotRead)
                                 .arg(record.GetInternalPortName(), record.FileProblem()));
    }
}

QString CSheet::DevicePathOf(const CDeviceData& record) {
    hubabi::IDeviceTree* tree = hublibrary::FetchDeviceTree();
    if (tree == nullptr) {
        return QString();
    }
    const OwnedDeviceNode node = TakeDevice(*tree, record.Controller(), record.Device());
    return node != nullptr ? FromUtf16(node->GetDevicePath()) : QString();
}

bool CSheet::ExportRecord(const QDate& first, const QDate& last, const QString& path,
                          QString* problem) {
    CLogger log("CSheet::ExportRecord");
    ProductionRecord* record = ledger_.Record();
    if (record == nullptr) {
        *problem = QStringLiteral("no production record is available");
        return false;
    }
    const std::optional<std::vector<RecordRow>> rows =
        record->Rows(LocalDays(first, last, QString()), problem);
    if (!rows) {
        return false;
    }
    if (!durable::ReplaceFile(path, recordcsv::ToCsv(*rows), problem)) {
        *problem =
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), *problem);
        return false;
    }
    log.Log(2, "%d attempt(s) exported to %s", static_cast<int>(rows->size()),
            qUtf8Printable(path));
    return true;
}

AttemptInfo CSheet::AttemptOf(CDeviceData& record, int mode) {
    AttemptInfo attempt;
    attempt.position = record.GetInternalPortName();
    attempt.portName = record.GetPortName();
    attempt.devicePath = DevicePathOf(record);
    attempt.uuid = record.GetUUIDText();
    const int index = record.GetTCFIndex();
    const CTCFData& store = CTCFData::Instance();
    const int family = index >= 0 ? store.Item(index).partType : kPartNotRecognized;
    attempt.partFamily = family >= 0 && family < kPartTypeCount
                             ? QString::fromLatin1(kPartTypeNames[family])
                             : QString::number(family);
    if (mode == kMemorySpiCopyFromOtp || mode == kMemorySpi) {
        attempt.action = QString::fromLatin1(kActionImage);
    } else {
        const bool program = index >= 0 && store.Item(index).programRequired;
        const bool verify = index >= 0 && store.Item(index).verify;
        attempt.action = QString::fromLatin1(program && verify ? kActionProgramVerify
                                             : program         ? kActionProgram
                                             : verify          ? kActionVerify
                                                               : kActionNone);
    }
    return attempt;
}

int CSheet::HandOutSerial(CDeviceData& record, const AttemptInfo& attempt, QString& serial) {
    CLogger log("CSheet::HandOutSerial");
    TcfItem& node = CTCFData::Instance().Item(record.GetTCFIndex());
    SerialTaken taken;
    if (attempt.devicePath.isEmpty()) {
        taken.code = SerialTaken::kNotStored;
        taken.problem = QStringLiteral("the device has no path");
    } else {
        taken = ledger_.HandOut(attempt, node);
    }
    if (taken.code == SerialTaken::kNotStored) {
        const QString text =
            QString::fromLatin1(kSerialNotSaved).arg(record.GetInternalPortName(), taken.problem);
        log.LogText(2, text.toStdString());
        window_.AppendStatus(kProgrammerPage, text);
        ++lastRun_.counterWriteFailures;
    }
    serial = taken.serial;
    return taken.code;
}

void CSheet::ReportGiveBack(const std::optional<GiveBackProblem>& problem) {
    if (!problem) {
        return;
    }
    CLogger log("CSheet::ReportGiveBack");
    const QString text =
        QString::fromLatin1(kSerialGiveBackNotSaved).arg(problem->position, problem->problem);
    log.LogText(2, text.toStdString());
    AddStatus(text);
    ++lastRun_.counterWriteFailures;
}

void CSheet::GiveBackPreparationSerials(const QString& reason) {
    for (const GiveBackProblem& problem : ledger_.GiveBackPreparation(reason)) {
        ReportGiveBack(problem);
    }
}

void CSheet::OnProgramoptionsProgramonce() {
    CLogger log("CSheet::OnProgramoptionsProgramonce");
    ChooseExecutionOptionFromMenu(true);
}

void CSheet::OnProgramoptionsAutomatedprogram() {
    CLogger log("CSheet::OnProgramoptionsAutomatedprogram");
    ChooseExecutionOptionFromMenu(false);
}

void CSheet::ChooseExecutionOptionFromMenu(bool once) {
    if (GetProgrammerStatus()) {
        return;
    }
    if (!topologySaved) {
        MessageBox(QString::fromLatin1(kSaveTopologyFirst), MessageIcon::Information);
        return;
    }
    SetExecutionOption(once);
    ActivatePageNow(kProgrammerPage);
}
