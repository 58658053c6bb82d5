// CSheet: the main window's state and logic, without any widget. Both programs (the Qt window
// and the headless runner) drive it; it talks to its window only through ISheetWindow.
//
// Threads: CSheet is made, called and destroyed on the event thread only (the thread that runs
// the Qt event loop: the window's, or the runner's). What happens elsewhere reaches it as
// events on that thread: the hub library's callback only posts (DeviceStatusNotifier), and the
// ledger's threads answer through queued calls. It calls the hub library on that thread too.
#pragma once

#include "app/device_records.h"
#include "app/sheet_window.h"
#include "app/status_bar_text.h"
#include "app/topology_tree_model.h"
#include "hub/board_key.h"
#include "hub/hub_abi.h"
#include "hub/hub_binding.h"
#include "hub/parser_abi.h"
#include "ledger/serial_ledger.h"
#include "topology/tcf_data.h"

#include <QSet>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class BoardViewModel;
class CDeviceData;
class CLogger;
class DeferredNotices;
class DeviceEventQueue;
class EventData;

// A hub the topology selected for an operation when the run started.
struct SelectedHub {
    QString board;    // BoardKey of its device path (empty when the library gave none)
    QString topology; // its topology string
};

// What a programming run came to, as far as the sheet saw it (the runner's exit code).
struct RunRecord {
    bool started = false;         // the manager accepted StartProgrammerManager
    bool startEnded = false;      // START's preparation is over: the manager started, or not
    bool ended = false;           // the end-of-run event was handled
    int endResult = -1;           // its integer (0 all succeeded, 1 nothing to do, 2 some failed)
    int hubSuccesses = 0;         // boards with a final success report (3, 5, 7)
    int hubFailures = 0;          // boards with a final failure report
    int preparationFailures = 0;  // hubs that could not be prepared (START or arrival)
    int counterWriteFailures = 0; // serial counters not stored durably or not written back
    bool recordPaused = false;    // the production record could not be written for a while
    std::vector<SelectedHub> selectedHubs; // at START: hubs with something to program or verify
    QSet<QString> attemptedBoards;         // boards with a final report during the run
    QSet<QString> reportedBoards;          // boards with a final report since they arrived
};

class CSheet {
public:
    static constexpr const char* kVersion = "2.0"; // topology file version this tool reads

    enum class LoadResult { Loaded, Cancelled, Incompatible, LoadFailed };
    enum class SaveResult { Saved, Cancelled, Incomplete, WriteFailed, ReloadFailed };

    explicit CSheet(ISheetWindow& window);
    virtual ~CSheet();
    CSheet(const CSheet&) = delete;
    CSheet& operator=(const CSheet&) = delete;

    // Start-up: remembered topology, library, first enumeration, callback. False when a step
    // failed (the window stays open); StartupFatalError() is set when the program must end.
    [[nodiscard]] bool OnInitDialog();
    QString StartupFatalError() const { return startupFatalError_; }
    // Shut-down: records, library handles, tree items.
    void OnDestroy();

    // Window rules.
    int ActivePage() const { return activePage_; }
    bool RequestActivePage(int page); // a tab change: refused during a run or while unsaved
    bool ConfirmClose();              // the close command: asks only while a run is active
    void AddStatus(const QString& text);
    // A status line the trace keeps too: traced in the scope of `log`, then shown in the page
    // in front (AddStatus), or in `page`.
    void TraceStatus(CLogger& log, const QString& text);
    void TraceStatus(CLogger& log, int page, const QString& text);
    // Message boxes and file dialogs, for the sheet and its pages. Device events that arrive
    // while one is open are handled at once, so whoever asks must not hold device records or
    // tree items across the call (look them up again afterwards). A dialog without a folder
    // of its own opens in the folder of the topology file in use.
    MessageAnswer Ask(const MessageRequest& request);
    QString AskFile(const FileDialogRequest& request);
    void InvalidateTree();
    TopologyTreeModel& GetTreeCtrl() { return treeControl; }
    bool IsExecuteOnce() const { return executeOnce_; }
    void SetExecutionOption(bool once); // the marks and radio buttons, nothing else

    // Enumeration.
    bool EnumUSB(const QString& devicePath = QString(), bool prepare = false);
    TreeItem* AddTreeItem(TreeItem* parent, const QString& text,
                          std::unique_ptr<CDeviceData> record);
    QString GetTopologyString(const TreeItem* item);
    void DeleteTreeItems(TreeItem* item);
    // Position of a library device path; false when the tree has no such device.
    [[nodiscard]] bool GetNodeIndexFromDevicePath(const QString& devicePath, int& controller,
                                                  int& position);
    [[nodiscard]] bool InitializeUsbTree();

    // Topology commands and tree notifications.
    void OnTopologyView();
    LoadResult OnTopologyLoad();
    [[nodiscard]] LoadResult LoadTopologyFile(const QString& path);
    SaveResult OnTopologySave();
    [[nodiscard]] SaveResult SaveTopologyFile(const QString& path);
    void SelectTreeItem(TreeItem* item); // the window's selection, then OnTreeItemSelChanged
    int OnTreeItemSelChanged();
    void OnTvnSelchangingConfigTree() {}
    int OnNMDblclkVelmoraTree();
    bool OnTvnBeginlabeleditConfigTree() const; // true: the edit may begin
    int OnTvnEndlabeleditConfigTree(TreeItem* editedItem, const QString& newText, bool cancelled);
    QString GetCurrentTopologyFile();

    // Programming. START checks what it can at once and prepares the hubs while the event
    // loop runs (each hub waits for its serial number and its record row); true when that
    // began. The manager starts once every hub is prepared (LastRun().started); START is shown
    // again when the preparation fails or STOP ends it.
    bool GetProgrammerStatus();
    [[nodiscard]] bool StartProgramming();
    bool IsStarting() const { return starting_; }
    [[nodiscard]] bool StopProgramming();
    // Prepares the hub that arrived at `devicePath` during an automated run; it reports
    // "... : Device Prepared for operation" or "... : Error Preparing Device" once that is
    // over. False when it failed at once.
    [[nodiscard]] bool PrepareProgramming(const QString& devicePath);
    // Positions whose board waits for its serial number or its record row.
    QStringList WaitingPositions() const;
    bool IsWaiting(const QString& position) const;
    void OnProgramoptionsProgramonce();
    void OnProgramoptionsAutomatedprogram();
    const RunRecord& LastRun() const { return lastRun_; }

    // Device events (WM_DEVICE_EVENT) and status. The sheet takes the event's data block over
    // and frees it once the event is handled.
    int DeviceEvent(void* data, int32_t eventCode);
    int DeviceEvent(EventData event);
    void UpdateHubStatus(const EventData& event);

    // OTP dump.
    void DumpAllOTP();
    [[nodiscard]] bool DumpDeviceOTP(int controller, int device);

    // State shared with the pages, the runner and the tests.
    bool IsTopologySaved() const { return topologySaved; }
    void SetTopologySaved(bool saved);
    CDeviceData* SelectedDevice() const { return selectedDevice; }
    const DeviceRecordTable& DeviceTable() const { return deviceTable; }
    // The page in front before the last tab change was asked for.
    int PageBeforeChange() const { return pageBeforeChange; }
    // Whether start-up loaded the hub library.
    bool LibraryLoaded() const { return libraryModule != nullptr; }
    SerialLedger& Ledger() { return ledger_; }
    // What start-up loaded; null without a library.
    const HubLibraryDescription* HubLibrary() const {
        return libraryModule != nullptr ? &libraryModule->Description() : nullptr;
    }
    const SerialLedger& Ledger() const { return ledger_; }
    // The production counters as last read (this run and today at this bench); nothing
    // before the record was first read.
    const std::optional<ProductionCounters>& Counters() const { return ledger_.Counters(); }
    // The board view's tiles: one per position with an operation, told what its board does.
    BoardViewModel& Boards() const { return *boards_; }
    // Writes the record of the local days `first` to `last` (every bench in the record) as CSV
    // to `path`, replacing it; `done` gets the problem.
    void ExportRecord(const QDate& first, const QDate& last, const QString& path,
                      std::function<void(Expected<void>)> done);

private:
    using SheetLock = std::lock_guard<std::recursive_mutex>;

    enum class PrepareReport { StatusBox, MessageBox };

    // A board being prepared while its reservation is on its way.
    struct Preparation {
        QString path;     // the library's device path
        QString identity; // the board's UUID, else its instance ID, when it was seen
        QString port;     // its topology string
        int mode = 0;
        PrepareReport report = PrepareReport::StatusBox;
        bool forStart = false; // START's preparation; else an arrival in an automated run
        bool schemeSerial = false;
        bool announceSerial = false; // "... : Current Serial Number : ..." once it is known
    };

    static constexpr const char* kSaveTopologyFirst = "Save the topology before Programming";
    // The parser library did not load; the OTP dump says the same when the hub library does
    // not load for it.
    static constexpr const char* kParserNotLoaded =
        "Failed Loading ConfigParser DLL in SetConfigBlock in CDeviceData";

    void ActivatePageNow(int page);
    void ChooseExecutionOptionFromMenu(bool once);
    // A notice with an OK button. Asked while a device event handler runs or inside a
    // DeferredNotices::Scope, it is shown once that is over.
    void MessageBox(const QString& text, MessageIcon icon = MessageIcon::None);
    void UpdateStatusBar();
    [[nodiscard]] bool CheckTopologyComplete();
    // Loads `path` into the emptied topology store, telling the operator about sections that
    // were skipped; once it loaded, it is the saved topology file in use.
    [[nodiscard]] bool UseTopologyFile(const QString& path);
    // What a topology file that does not load leaves of the file in use.
    enum class LoadFailure { KeepFileInUse, ForgetFileInUse };
    // The tree and the topology start again: the items go with their records, the store is
    // emptied and loaded from `path` (none: it stays empty), and the USB tree is enumerated
    // again. A file that does not load is told with `failureText`. False when no file loaded.
    bool RebuildTopology(const QString& path = QString(), const char* failureText = nullptr,
                         LoadFailure failure = LoadFailure::KeepFileInUse);
    void ForgetDeletedSelection();
    // The enumeration's steps: the tree and the table emptied; one controller's positions walked
    // into records, tree items and a row of the table.
    void ClearUsbTree();
    void AddControllerItems(CLogger& log, TreeItem* root, int controller);
    // Whether the parser library loads and exports CreateParser, as every preparation needs;
    // the problem is the operator's text (the loader's own words go to the trace).
    Expected<void> CheckParserLibrary(CLogger& log);
    // Begins preparing the hub of `record`: asks the ledger for its reservation. False when it
    // failed at once (reported).
    [[nodiscard]] bool BeginHubPreparation(CDeviceData& record, int mode, PrepareReport report,
                                           bool forStart);
    void ReservationReady(const Reservation& reservation);
    // The ledger could not hand a number out for the preparation: nothing goes to the board,
    // and the operator hears why (a status line, or a box for START's preparation).
    void NoSerialNumber(CLogger& log, CDeviceData* record, const Preparation& preparation,
                        const SerialTaken& taken);
    // The reserved attempt goes to the board if it is still the board the number was drawn
    // for; false when the library refused it (reported).
    [[nodiscard]] bool WriteToBoard(CDeviceData& record, const Preparation& preparation,
                                    const Reservation& reservation);
    // A hub's preparation is over: START goes on or ends; an arrival says how it went.
    // `notice` (a box) comes once what the preparation handed out is given back.
    void PreparationEnded(const Preparation& preparation, bool ok,
                          std::function<void()> notice = {});
    // One handler per kind of device event (UpdateHubStatus picks it), on the event thread.
    // A status change or report (events 0 and 1) of the board the block names.
    void OnHubStatusEvent(CLogger& log, int32_t eventCode, const hubabi::StatusBlock& block);
    // A board arrived at or left `path` (events 2 and 3): the tree is enumerated again.
    void OnDeviceArrivedOrRemoved(CLogger& log, bool arrived, const QString& path);
    // The run ended with `result` (event 7): counters written back, START shown again.
    void OnRunEnded(int32_t result);
    // A hub's status report: a final status settles the board's attempt and counts it.
    void SettleFinalStatus(const QString& path, int32_t status, bool inTree);
    // The board at `path` left: its preparation is over.
    void DropPreparationsOf(const QString& path);
    // False (the operator told, the library told to leave the device alone) when the device at
    // the record's position is not of the part family its node is configured for.
    [[nodiscard]] bool PartFamilyAllows(CDeviceData& record);
    void ReportUnreadFile(const CDeviceData& record, int error);
    std::vector<SelectedHub> HubsSelectedForAnOperation();
    // What the production record keeps of the hub's attempt.
    AttemptInfo AttemptOf(CDeviceData& record, int mode);
    // START, once the ledger has checked the counters.
    void ContinueStart(const Expected<void>& checked);
    void PrepareNextForStart();
    void StartManager();
    // START's preparation ends without a run: the numbers it handed out go back, and then
    // START is shown again and `then` runs (a box telling why).
    void EndStartWithoutRun(const QString& reason, std::function<void()> then = {});
    // The ledger's stores changed: the operator hears of it, and boards that waited for the
    // record are prepared once it can be written again.
    void OnLedgerState(const LedgerState& state);
    // Opens this bench's production record (and the line database in line mode).
    void OpenProductionRecord();
    CDeviceData* RecordByPath(const QString& path);
    void ShowCounters();
    // The entry points of libraryModule; the fallbacks without it.
    const HubEntryPoints& MainEntries() const { return HubBinding::EntriesOf(libraryModule.get()); }
    bool MainProvides(hubabi::Export e) const {
        return libraryModule != nullptr && libraryModule->Provides(e);
    }
    CDeviceData* RecordAt(int controller, int position) const;
    QString DevicePathOf(const CDeviceData& record);

    ISheetWindow& window_;

    // The sheet's state, named as the team knows it.
    QString currentTopologyFile;
    std::recursive_mutex sheetLock;
    bool topologySaved = false;
    int pageBeforeChange = kConfigPage;
    std::unique_ptr<HubBinding> libraryModule;
    hubabi::IDeviceTree* deviceTree = nullptr;
    TopologyTreeModel treeControl;
    DeviceRecordTable deviceTable;
    CDeviceData* selectedDevice = nullptr;

    int activePage_ = kConfigPage;
    bool executeOnce_ = true;
    QString startupFatalError_;
    SerialLedger ledger_{CTCFData::Instance()};
    LedgerState ledgerState_;
    std::map<QString, Preparation> preparing_; // by attempt id
    std::deque<QString> startQueue_;           // START's boards still to prepare, by path
    bool starting_ = false;
    std::vector<QString> startAttempts_;    // attempts START's preparation opened, in order
    std::vector<QString> waitingForRecord_; // arrivals waiting until the record is written
    RunRecord lastRun_;
    std::unique_ptr<DeviceEventQueue> receiver_;
    std::unique_ptr<DeferredNotices> notices_;
    std::optional<StatusBarState> statusBarShown_; // what the window's status bar shows
    std::unique_ptr<HubBinding> otpDumpLibrary_;
    std::unique_ptr<BoardViewModel> boards_;
};
