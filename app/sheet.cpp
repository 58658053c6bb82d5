/*
 * Runs the sheet's start-up, shut-down, message and status plumbing, page switching and its
 * reactions to the production record's ledger. The constructor connects three parts: a device
 * event queue that hands each event to DeviceEvent, a DeferredNotices that holds message boxes
 * back until they may be shown, and a ledger listener whose callbacks report to the status pages
 * and the run record. OnInitDialog goes through its steps in a fixed order: remembered topology,
 * production record, hub library, USB tree, enumeration, notification callback. OnDestroy closes
 * the event queue and drops the records before it unloads the library. The status bar is redrawn
 * only when what it shows has changed.
 */
#include "app/sheet.h"

#include "app/deferred_notices.h"
#include "app/device_event.h"
#include "app/device_event_queue.h"
#include "app/ledger_config.h"
#include "app/settings_store.h"
#include "app/window_registry.h"
#include "hub/device_data.h"
#include "log/logger.h"
#include "pages/board_view_model.h"
#include "pages/ledger_health_text.h"
#include "topology/tcf_data.h"

#include <QFileInfo>

namespace {

constexpr const char* kErrorLoadingLastTopology = "Error loading last saved topology";
constexpr const char* kEnumeratingCurrentTopology = "Enumeration current topology to configure";
constexpr const char* kNoCompatibleTopology = "No compatible last saved topology";
constexpr const char* kAttemptsInterrupted =
    "%1 attempt(s) of an earlier run were interrupted; the production record marks them";
constexpr const char* kRecordPaused =
    "The production record cannot be written: %1. No new board is prepared until it can%2";
constexpr const char* kRecordWaiting = "; waiting: %1";
constexpr const char* kRecordResumed = "The production record is written again";
constexpr const char* kLineSilentBecause = "%1: %2";
constexpr const char* kLineBack = "line database answering again";
constexpr const char* kGiveBackNotSaved = "Serial counter of %1 not saved: %2";
constexpr const char* kErrorLoadingModule = "Error Loading programmer module\n";
constexpr const char* kStopProgrammingFirst = "Stop Programming before modifying the configuration";
constexpr const char* kQuitQuestion =
    "Programmer thread is still running.\r\nClick Yes to Quit anyway";
constexpr const char* kQuitCaption = "Quit Tool?";

} // namespace

CSheet::CSheet(ISheetWindow& window) : window_(window) {
    CIndentWrite::Instance().SetVerbosity(CIndentWrite::kDefaultVerbosity);
    CLogger log("CSheet::CSheet");
    // The second callback refreshes the status bar and shows the notices that were kept waiting.
    receiver_ = std::make_unique<DeviceEventQueue>(
        [this](EventData event) { DeviceEvent(std::move(event)); },
        [this] {
            UpdateStatusBar();
            notices_->ShowWaiting();
        });
    // Built on *receiver_, so it must come after the queue, as the members' order in the header
    // also has it.
    notices_ = std::make_unique<DeferredNotices>(
        *receiver_, [this](const MessageRequest& request) { Ask(request); });
    windowregistry::Register(QString::fromLatin1(windowregistry::kMainWindowCaption),
                             receiver_.get());
    boards_ = std::make_unique<BoardViewModel>();
    boards_->Follow(treeControl, CTCFData::Instance());
    SerialLedger::Listener listener;
    listener.stateChanged = [this](const LedgerState& state) { OnLedgerState(state); };
    listener.countersChanged = [this](const std::optional<ProductionCounters>& counters) {
        window_.ShowCounters(counters);
    };
    listener.giveBackFailed = [this](const QString& position, const QString& problem) {
        CLogger trace("CSheet::GiveBackFailed");
        TraceStatus(trace, QString::fromLatin1(kGiveBackNotSaved).arg(position, problem));
        // Each failed give-back adds one to the run's counter-write failures, which feed the
        // runner's result.
        ++lastRun_.counterWriteFailures;
    };
    listener.interrupted = [this](int count) {
        CLogger trace("CSheet::AttemptsInterrupted");
        TraceStatus(trace, QString::fromLatin1(kAttemptsInterrupted).arg(count));
    };
    ledger_.SetListener(std::move(listener));
}

CSheet::~CSheet() {
    CLogger log("CSheet::~CSheet");
    windowregistry::Unregister(receiver_.get());
    // Records go before the process-wide library link they might use.
    deviceTable.clear();
    // The selection is cleared along with the records, so no pointer to a removed record is kept.
    selectedDevice = nullptr;
    DeleteTreeItems(treeControl.FirstRootItem());
}

MessageAnswer CSheet::Ask(const MessageRequest& request) {
    UpdateStatusBar(); // the box may stay open a while: the bar says what it is about
    return window_.ShowMessage(request);
}

QString CSheet::AskFile(const FileDialogRequest& request) {
    UpdateStatusBar();
    // The request is copied so the caller's stays unchanged. A file in use at "/work/a.tcf" opens
    // a dialog without a folder of its own in "/work".
    FileDialogRequest asked = request;
    if (asked.directory.isEmpty() && !currentTopologyFile.isEmpty()) {
        asked.directory = QFileInfo(currentTopologyFile).absolutePath();
    }
    return window_.AskForFile(asked);
}

// Returns false when the library does not load, a tree entry point is missing, the USB tree cannot
// be initialised, or the notification export is absent. Only the missing entry point sets
// startupFatalError_.
bool CSheet::OnInitDialog() {
    CLogger log("CSheet::OnInitDialog");
    SetExecutionOption(true);
    ActivatePageNow(kConfigPage);

    QString remembered;
    // Any failure here only adds status lines; start-up continues with the enumeration of the
    // present topology.
    if (!settingsstore::ReadDefaultTcf(remembered)) {
        AddStatus(QString::fromLatin1(kErrorLoadingLastTopology));
        AddStatus(QString::fromLatin1(kEnumeratingCurrentTopology));
    } else {
        // The store is emptied only when a file was remembered, before its version is even
        // checked.
        CTCFData::Instance().ClearTopology();
        // The file is used only when its version text equals kVersion exactly.
        if (CTCFData::GetTopologyVersion(remembered) != QLatin1String(kVersion)) {
            AddStatus(QString::fromLatin1(kNoCompatibleTopology));
            AddStatus(QString::fromLatin1(kEnumeratingCurrentTopology));
        } else if (!UseTopologyFile(remembered)) {
            AddStatus(QString::fromLatin1(kErrorLoadingLastTopology));
            AddStatus(QString::fromLatin1(kEnumeratingCurrentTopology));
        }
    }
    UpdateStatusBar();

    // The record is opened before the library loads, so it is open even when the library step
    // fails.
    OpenProductionRecord();

    Expected<std::unique_ptr<HubBinding>> loaded = HubBinding::Load();
    // libraryModule stays null on failure, which LibraryLoaded() and HubLibrary() report; the
    // library text is shown in either case.
    libraryModule = loaded ? std::move(*loaded) : nullptr;
    window_.ShowHubLibrary(HubLibraryText(HubLibrary()));
    if (!loaded) {
        log.Log(CLogger::kLevelMessage, "%s", qUtf8Printable(loaded.Error().text));
        MessageBox(QString::fromLatin1(kErrorLoadingModule));
        return false;
    }
    log.Log(CLogger::kLevelMessage, "%s from %s", qUtf8Printable(HubLibraryText(HubLibrary())),
            qUtf8Printable(libraryModule->Description().file));
    if (!libraryModule->Description().programsHubs) {
        AddStatus(HubLibraryText(HubLibrary()));
    }
    // An empty text means the library has every tree entry point.
    startupFatalError_ = libraryModule->MissingTreeEntryPoint();
    if (!startupFatalError_.isEmpty()) {
        log.Log(CLogger::kLevelMessage, "%s", qUtf8Printable(startupFatalError_));
        MessageBox(startupFatalError_, MessageIcon::Warning);
        return false;
    }

    if (!InitializeUsbTree()) {
        return false;
    }
    // The enumeration's result is returned only when the callback can also be registered.
    const bool result = EnumUSB();
    if (!MainProvides(hubabi::Export::RegisterNotificationCallback)) {
        return false;
    }
    MainEntries().RegisterNotificationCallback(&DeviceStatusNotifier);
    return result;
}

void CSheet::OpenProductionRecord() {
    const LedgerSettings settings = ledgerconfig::Read();
    // Calling it again with unchanged settings while the record is open does nothing.
    if (ledger_.IsOpen() && ledger_.Settings() == settings) {
        return;
    }
    CLogger log("CSheet::OpenProductionRecord");
    ledger_.Open(settings);
    UpdateStatusBar();
}

void CSheet::OnLedgerState(const LedgerState& state) {
    CLogger log("CSheet::OnLedgerState");
    // The previous state is kept so that only transitions are reported, not every repeated state.
    const LedgerState before = ledgerState_;
    ledgerState_ = state;
    if (state.recordPaused != before.recordPaused) {
        if (!state.recordPaused.isEmpty()) {
            // Said once per pause, with the boards it holds up.
            lastRun_.recordPaused = lastRun_.recordPaused || GetProgrammerStatus() || starting_;
            // With recordWaiting {"A", "B"} the suffix is "; waiting: A, B"; with nothing waiting
            // it is empty.
            const QString waiting =
                state.recordWaiting.isEmpty()
                    ? QString()
                    : QString::fromLatin1(kRecordWaiting)
                          .arg(QStringList(state.recordWaiting).join(QStringLiteral(", ")));
            const QString text =
                QString::fromLatin1(kRecordPaused).arg(state.recordPaused, waiting);
            TraceStatus(log, text);
            // A box appears only when writing first stops; a new reason during the same pause only
            // adds a status line.
            if (before.recordPaused.isEmpty()) {
                MessageBox(text, MessageIcon::Warning);
            }
        } else {
            TraceStatus(log, QString::fromLatin1(kRecordResumed));
            // What waited for the record is prepared now.
            std::vector<QString> waiting;
            // Swapping empties the member first, so any path PrepareProgramming queues again goes
            // into a fresh list rather than the one being walked.
            waiting.swap(waitingForRecord_);
            // Without an automated run in progress the waiting paths are dropped.
            if (GetProgrammerStatus() && !executeOnce_) {
                for (const QString& path : waiting) {
                    static_cast<void>(PrepareProgramming(path));
                }
            }
        }
    }
    if (state.lineSilentSince != before.lineSilentSince) {
        // A different silent time while the line stays silent says nothing; only going silent and
        // coming back are reported.
        if (state.lineSilentSince && !before.lineSilentSince) {
            TraceStatus(log, QString::fromLatin1(kLineSilentBecause)
                                 .arg(ledgerhealth::LineSilentText(state.lineSilentSince->time()),
                                      state.lineProblem));
        } else if (!state.lineSilentSince) {
            TraceStatus(log, QString::fromLatin1(kLineBack));
        }
    }
    window_.ShowLedgerState(state);
    UpdateStatusBar();
}

void CSheet::ShowCounters() {
    // The refreshed counters arrive through the listener's countersChanged, which shows them.
    ledger_.RefreshCounters();
}

void CSheet::OnDestroy() {
    CLogger log("CSheet::OnDestroy");
    // Held for the whole teardown, the same lock InvalidateTree takes.
    SheetLock lock(sheetLock);
    windowregistry::Unregister(receiver_.get());
    // Closing the queue comes before clearing the notices and freeing the library, so nothing
    // further arrives while they go.
    receiver_->Close();
    notices_->Clear();
    deviceTable.clear();
    CDeviceData::FreeLibraryHandle();
    if (libraryModule != nullptr) {
        libraryModule->Unload();
        libraryModule.reset();
    }
    // The device tree pointer is cleared once the library is unloaded.
    deviceTree = nullptr;
    DeleteTreeItems(treeControl.FirstRootItem());
}

void CSheet::MessageBox(const QString& text, MessageIcon icon) {
    MessageRequest request;
    request.text = text;
    request.caption = QString::fromLatin1(windowregistry::kMainWindowCaption);
    request.icon = icon;
    // While a device event is handled or a DeferredNotices scope is open, the box is queued and
    // traced instead of shown.
    if (notices_->MustWait()) {
        CLogger log("CSheet::MessageBox");
        log.Log(CLogger::kLevelMessage, "Shown once the operation is over: %s",
                qUtf8Printable(text));
        notices_->Add(std::move(request));
        return;
    }
    Ask(request);
}

void CSheet::AddStatus(const QString& text) {
    // Only the configuration and programmer pages keep status lines; on any other page the text is
    // dropped, but the bar still refreshes.
    if (activePage_ == kConfigPage || activePage_ == kProgrammerPage) {
        window_.AppendStatus(activePage_, text);
    }
    // Every operation that changes the topology in use or its saved state reports with a
    // status line (or a box): the status bar follows there.
    UpdateStatusBar();
}

void CSheet::TraceStatus(CLogger& log, const QString& text) {
    log.LogText(CLogger::kLevelMessage, text.toStdString());
    AddStatus(text);
}

// Writes to `page` even when it is not in front, and leaves the status bar as it is.
void CSheet::TraceStatus(CLogger& log, int page, const QString& text) {
    log.LogText(CLogger::kLevelMessage, text.toStdString());
    window_.AppendStatus(page, text);
}

void CSheet::SetTopologySaved(bool saved) {
    topologySaved = saved;
    UpdateStatusBar();
}

void CSheet::UpdateStatusBar() {
    // The line name is part of the bar only in line mode.
    StatusBarState state{currentTopologyFile, topologySaved,
                         ledger_.LineMode() ? ledger_.LineName() : QString()};
    // The optional starts empty, so the first call always draws.
    if (statusBarShown_ != state) {
        window_.ShowStatusBar(StatusBarTexts(state));
        statusBarShown_ = std::move(state);
    }
}

void CSheet::InvalidateTree() {
    SheetLock lock(sheetLock);
    window_.InvalidateTree();
}

// Applies no rules itself; RequestActivePage checks them first. The tree is drawn in execution
// style and the topology menu is disabled only on the programmer page.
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
    // Recorded even when the change is refused or asks for the page already in front.
    pageBeforeChange = activePage_;
    if (page == activePage_) {
        return true;
    }
    // Leaving the programmer page is refused while START is preparing or the programmer runs.
    if (pageBeforeChange == kProgrammerPage && (starting_ || GetProgrammerStatus())) {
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
    // Without a START preparation or a running programmer, closing needs no question.
    if (!starting_ && !GetProgrammerStatus()) {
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
    // Only the flag and the window's marks change; no run is started or stopped here.
    executeOnce_ = once;
    window_.ShowExecutionOption(once);
}
