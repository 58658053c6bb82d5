#include "app/sheet.h"

#include "app/deferred_notices.h"
#include "app/device_event.h"
#include "app/device_event_queue.h"
#include "app/settings_store.h"
#include "app/window_registry.h"
#include "hub/device_data.h"
#include "ledger/line_counter_store.h"
#include "ledger/line_mode.h"
#include "ledger/record_location.h"
#include "log/logger.h"
#include "pages/board_view_model.h"
#include "topology/tcf_data.h"

#include <QFileInfo>

namespace {

constexpr const char* kErrorLoadingLastTopology = "Error loading last saved topology";
constexpr const char* kEnumeratingCurrentTopology = "Enumeration current topology to configure";
constexpr const char* kNoCompatibleTopology = "No compatible last saved topology";
constexpr const char* kRecordUnavailable = "Production record not available (%1): %2";
constexpr const char* kAttemptsInterrupted =
    "%1 attempt(s) of an earlier run were interrupted; the production record marks them";
constexpr const char* kErrorLoadingModule = "Error Loading programmer module\n";
constexpr const char* kStopProgrammingFirst = "Stop Programming before modifying the configuration";
constexpr const char* kQuitQuestion =
    "Programmer thread is still running.\r\nClick Yes to Quit anyway";
constexpr const char* kQuitCaption = "Quit Tool?";

} // namespace

CSheet::CSheet(ISheetWindow& window) : window_(window) {
    CIndentWrite::Instance().SetVerbosity(CIndentWrite::kDefaultVerbosity);
    CLogger log("CSheet::CSheet");
    receiver_ = std::make_unique<DeviceEventQueue>(
        [this](EventData event) { DeviceEvent(std::move(event)); },
        [this] {
            UpdateStatusBar();
            notices_->ShowWaiting();
        });
    notices_ = std::make_unique<DeferredNotices>(
        *receiver_, [this](const MessageRequest& request) { Ask(request); });
    windowregistry::Register(QString::fromLatin1(windowregistry::kMainWindowCaption),
                             receiver_.get());
    boards_ = std::make_unique<BoardViewModel>();
    boards_->Follow(treeControl, CTCFData::Instance());
}

CSheet::~CSheet() {
    CLogger log("CSheet::~CSheet");
    windowregistry::Unregister(receiver_.get());
    // Records go before the process-wide library link they might use.
    deviceTable.clear();
    selectedDevice = nullptr;
    DeleteTreeItems(treeControl.FirstRootItem());
}

MessageAnswer CSheet::Ask(const MessageRequest& request) {
    UpdateStatusBar(); // the box may stay open a while: the bar says what it is about
    return window_.ShowMessage(request);
}

QString CSheet::AskFile(const FileDialogRequest& request) {
    UpdateStatusBar();
    FileDialogRequest asked = request;
    if (asked.directory.isEmpty() && !currentTopologyFile.isEmpty()) {
        asked.directory = QFileInfo(currentTopologyFile).absolutePath();
    }
    return window_.AskForFile(asked);
}

bool CSheet::OnInitDialog() {
    CLogger log("CSheet::OnInitDialog");
    SetExecutionOption(true);
    ActivatePageNow(kConfigPage);

    QString remembered;
    if (!settingsstore::ReadDefaultTcf(remembered)) {
        AddStatus(QString::fromLatin1(kErrorLoadingLastTopology));
        AddStatus(QString::fromLatin1(kEnumeratingCurrentTopology));
    } else {
        CTCFData::Instance().ClearTopology();
        if (CTCFData::GetTopologyVersion(remembered) != QLatin1String(kVersion)) {
            AddStatus(QString::fromLatin1(kNoCompatibleTopology));
            AddStatus(QString::fromLatin1(kEnumeratingCurrentTopology));
        } else if (!UseTopologyFile(remembered)) {
            AddStatus(QString::fromLatin1(kErrorLoadingLastTopology));
            AddStatus(QString::fromLatin1(kEnumeratingCurrentTopology));
        }
    }
    UpdateStatusBar();

    OpenProductionRecord();

    QString loadError;
    libraryModule = HubBinding::Load(&loadError);
    window_.ShowHubLibrary(HubLibraryText(HubLibrary()));
    if (libraryModule == nullptr) {
        log.Log(2, "%s", qUtf8Printable(loadError));
        MessageBox(QString::fromLatin1(kErrorLoadingModule));
        return false;
    }
    log.Log(2, "%s from %s", qUtf8Printable(HubLibraryText(HubLibrary())),
            qUtf8Printable(libraryModule->Description().file));
    if (!libraryModule->Description().programsHubs) {
        AddStatus(HubLibraryText(HubLibrary()));
    }
    startupFatalError_ = libraryModule->MissingTreeEntryPoint();
    if (!startupFatalError_.isEmpty()) {
        log.Log(2, "%s", qUtf8Printable(startupFatalError_));
        MessageBox(startupFatalError_, MessageIcon::Warning);
        return false;
    }

    if (!InitializeUsbTree()) {
        return false;
    }
    const bool result = EnumUSB();
    if (!MainProvides(hubabi::Export::RegisterNotificationCallback)) {
        return false;
    }
    MainEntries().RegisterNotificationCallback(&DeviceStatusNotifier);
    return result;
}

void CSheet::OpenProductionRecord() {
    CLogger log("CSheet::OpenProductionRecord");
    ledger_.SetRecordProblemReporter([this](const QString& text) { AddStatus(text); });
    const QString line = linemode::ConnectionString();
    const QString place = line.isEmpty() ? recordlocation::RecordFile() : line;
    QString problem;
    std::unique_ptr<ProductionRecord> record = line.isEmpty()
                                                   ? ProductionRecord::OpenFile(place, &problem)
                                                   : ProductionRecord::OpenLine(line, &problem);
    if (record == nullptr) {
        // Programming goes on unrecorded (in line mode START refuses); the operator is told.
        const QString text = QString::fromLatin1(kRecordUnavailable)
                                 .arg(line.isEmpty() ? place : QStringLiteral("line database"),
                                      problem);
        log.LogText(2, text.toStdString());
        AddStatus(text);
        return;
    }
    const QString bench = recordlocation::BenchName();
    log.Log(2, "Production record %s, bench %s%s", qUtf8Printable(record->Describe()),
            qUtf8Printable(bench), line.isEmpty() ? "" : ", line mode");
    ledger_.SetRecord(std::move(record), bench);
    UpdateStatusBar();
    if (!line.isEmpty() && !ledger_.Record()->Reachable(&problem)) {
        const QString text = QString::fromLatin1(kRecordUnavailable)
                                 .arg(ledger_.Record()->Describe(), problem);
        log.LogText(2, text.toStdString());
        AddStatus(text);
        return; // START tries again
    }
    MarkInterruptedAttempts();
}

void CSheet::MarkInterruptedAttempts() {
    CLogger log("CSheet::MarkInterruptedAttempts");
    ProductionRecord* record = ledger_.Record();
    if (interruptedMarked_ || record == nullptr) {
        return;
    }
    QString problem;
    const std::optional<int> interrupted = record->MarkInterrupted(ledger_.Bench(), &problem);
    if (!interrupted) {
        log.Log(2, "Cannot mark interrupted attempts: %s", qUtf8Printable(problem));
        return;
    }
    interruptedMarked_ = true;
    if (*interrupted > 0) {
        const QString text = QString::fromLatin1(kAttemptsInterrupted).arg(*interrupted);
        log.LogText(2, text.toStdString());
        AddStatus(text);
    }
}

void CSheet::ShowCounters() {
    window_.ShowCounters(ledger_.CurrentCounters());
}

void CSheet::OnDestroy() {
    CLogger log("CSheet::OnDestroy");
    SheetLock lock(sheetLock);
    windowregistry::Unregister(receiver_.get());
    receiver_->Close();
    notices_->Clear();
    deviceTable.clear();
    CDeviceData::FreeLibraryHandle();
    if (libraryModule != nullptr) {
        libraryModule->Unload();
        libraryModule.reset();
    }
    deviceTree = nullptr;
    DeleteTreeItems(treeControl.FirstRootItem());
}

void CSheet::MessageBox(const QString& text, MessageIcon icon) {
    MessageRequest request;
    request.text = text;
    request.caption = QString::fromLatin1(windowregistry::kMainWindowCaption);
    request.icon = icon;
    if (notices_->MustWait()) {
        CLogger log("CSheet::MessageBox");
        log.Log(2, "Shown once the operation is over: %s", qUtf8Printable(text));
        notices_->Add(std::move(request));
        return;
    }
    Ask(request);
}

void CSheet::AddStatus(const QString& text) {
    if (activePage_ == kConfigPage || activePage_ == kProgrammerPage) {
        window_.AppendStatus(activePage_, text);
    }
    // Every operation that changes the topology in use or its saved state reports with a
    // status line (or a box): the status bar follows there.
    UpdateStatusBar();
}

void CSheet::SetTopologySaved(bool saved) {
    topologySaved = saved;
    UpdateStatusBar();
}

void CSheet::UpdateStatusBar() {
    const ProductionRecord* record = ledger_.Record();
    StatusBarState state{currentTopologyFile, topologySaved,
                         record != nullptr && record->IsLine() ? record->Describe() : QString()};
    if (statusBarShown_ != state) {
        window_.ShowStatusBar(StatusBarTexts(state));
        statusBarShown_ = std::move(state);
    }
}

void CSheet::InvalidateTree() {
    SheetLock lock(sheetLock);
    window_.InvalidateTree();
}

void CSheet::ActivatePageNow(int page) {
    activePage_ = page;
    treeControl.SetExecutionMode(page == kProgrammerPage
                                     ? TopologyTreeModel::kExecutionDrawing
                                     : TopologyTreeModel::kConfigurationDrawing);
    window_.EnableTopologyMenu(page != kProgrammerPage);
    window_.ActivatePage(page);
    InvalidateTree();
}

bool CSheet::RequestActivePage(int page) {
    pageBeforeChange = activePage_;
    if (page == activePage_) {
        return true;
    }
    if (pageBeforeChange == kProgrammerPage && GetProgrammerStatus()) {
        MessageBox(QString::fromLatin1(kStopProgrammingFirst), MessageIcon::Exclamation);
        return false;
    }
    if (page == kProgrammerPage && !topologySaved) {
        MessageBox(QString::fromLatin1(kSaveTopologyFirst), MessageIcon::Exclamation);
        return false;
    }
    ActivatePageNow(page);
    return true;
}

bool CSheet::ConfirmClose() {
    if (!GetProgrammerStatus()) {
        return true;
    }
    MessageRequest request;
    request.text = QString::fromLatin1(kQuitQuestion);
    request.caption = QString::fromLatin1(kQuitCaption);
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNo;
    // Enter must not end a running line.
    request.defaultButton = MessageAnswer::No;
    return Ask(request) == MessageAnswer::Yes;
}

void CSheet::SetExecutionOption(bool once) {
    executeOnce_ = once;
    window_.ShowExecutionOption(once);
}
