// CSheet: the main window's state and logic, without any widget. Both programs (the Qt window
// and the headless runner) drive it; it talks to its window only through ISheetWindow.
#pragma once

#include "app/sheet_window.h"
#include "app/status_bar_text.h"
#include "app/topology_tree_model.h"
#include "hub/hub_abi.h"
#include "hub/hub_binding.h"
#include "hub/parser_abi.h"
#include "ledger/serial_ledger.h"
#include "topology/tcf_data.h"

#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class BoardViewModel;
class CDeviceData;
class DeferredNotices;
class LineCounterStore;
class DeviceEventQueue;
class EventData;

// A board as the library's events name it: by its device path, whatever the case of its
// letters (the library compares paths so).
inline QString BoardKey(const QString& devicePath) {
    return devicePath.toCaseFolded();
}

// A hub the topology selected for an operation when the run started.
struct SelectedHub {
    QString board;    // BoardKey of its device path (empty when the library gave none)
    QString topology; // its topology string
};

// What a programming run came to, as far as the sheet saw it (the runner's exit code).
struct RunRecord {
    bool started = false;         // the manager accepted StartProgrammerManager
    bool ended = false;           // the end-of-run event was handled
    int endResult = -1;           // its integer (0 all succeeded, 1 nothing to do, 2 some failed)
    int hubSuccesses = 0;         // boards with a final success report (3, 5, 7)
    int hubFailures = 0;          // boards with a final failure report
    int preparationFailures = 0;  // hubs that could not be prepared (START or arrival)
    int counterWriteFailures = 0; // serial counters not stored durably or not written back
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

    // Programming.
    bool GetProgrammerStatus();
    [[nodiscard]] bool StartProgramming();
    [[nodiscard]] bool StopProgramming();
    [[nodiscard]] bool PrepareProgramming(const QString& devicePath = QString());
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
    const std::vector<std::vector<CDeviceData*>>& DeviceTable() const { return deviceTable; }
    // The page in front before the last tab change was asked for.
    int PageBeforeChange() const { return pageBeforeChange; }
    // Whether start-up loaded the hub library.
    bool LibraryLoaded() const { return libraryModule != nullptr; }
    // What start-up loaded; null without a library.
    const HubLibraryDescription* HubLibrary() const {
        return libraryModule != nullptr ? &libraryModule->Description() : nullptr;
    }
    const SerialLedger& Ledger() const { return ledger_; }
    // The production counters now (this run and today at this bench); nothing without a record.
    std::optional<ProductionCounters> Counters() { return ledger_.CurrentCounters(); }
    // The board view's tiles: one per position with an operation, told what its board does.
    BoardViewModel& Boards() const { return *boards_; }
    // Writes the record of the local days `first` to `last` (every bench in the record) as CSV
    // to `path`, replacing it; false with the reason.
    bool ExportRecord(const QDate& first, const QDate& last, const QString& path, QString* problem);

private:
    using SheetLock = std::lock_guard<std::recursive_mutex>;

    enum class PrepareReport { StatusBox, MessageBox };

    static constexpr const char* kSaveTopologyFirst = "Save the topology before Programming";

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
    [[nodiscard]] bool PrepareHub(CDeviceData& record, int mode, CreateParserFn createParser,
                                  PrepareReport report);
    // False (the operator told, the library told to leave the device alone) when the device at
    // the record's position is not of the part family its node is configured for.
    [[nodiscard]] bool PartFamilyAllows(CDeviceData& record);
    void ReportUnreadFile(const CDeviceData& record, int error);
    std::vector<SelectedHub> HubsSelectedForAnOperation();
    // What the production record keeps of the hub's attempt.
    AttemptInfo AttemptOf(CDeviceData& record, int mode);
    // Takes the next number of the record's counter scheme into `serial`: SERIAL_OK, a serial
    // result code, or SerialTaken::kNotStored when the counter could not be read or stored
    // (reported).
    [[nodiscard]] int HandOutSerial(CDeviceData& record, const AttemptInfo& attempt,
                                    QString& serial);
    void ReportGiveBack(const std::optional<GiveBackProblem>& problem);
    // A hub's status report: a final status settles the board's attempt and counts it.
    void SettleFinalStatus(const QString& path, int32_t status, bool inTree);
    // Sets where the run's serial numbers come from: the topology file in use, or in line mode
    // the line database. False (the operator told) when the line database cannot be used.
    [[nodiscard]] bool SelectCounterStore();
    // Before START: the counters can be reached and no two schemes can give the same number.
    // False (the operator told) when START must not go on.
    [[nodiscard]] bool CheckCountersBeforeStart();
    // Marks what a killed run of this bench left reserved (once, when the record answers).
    void MarkInterruptedAttempts();
    void GiveBackPreparationSerials(const QString& reason);
    // Opens this bench's production record and marks what a killed run left reserved.
    void OpenProductionRecord();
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
    std::vector<std::vector<CDeviceData*>> deviceTable;
    CDeviceData* selectedDevice = nullptr;

    int activePage_ = kConfigPage;
    bool executeOnce_ = true;
    QString startupFatalError_;
    SerialLedger ledger_{CTCFData::Instance()};
    std::shared_ptr<LineCounterStore> lineCounters_; // in line mode
    QString lineConnection_;                          // the connection string it was made for
    bool interruptedMarked_ = false;
    RunRecord lastRun_;
    std::unique_ptr<DeviceEventQueue> receiver_;
    std::unique_ptr<DeferredNotices> notices_;
    std::optional<StatusBarState> statusBarShown_; // what the window's status bar shows
    std::unique_ptr<HubBinding> otpDumpLibrary_;
    std::unique_ptr<BoardViewModel> boards_;
};
