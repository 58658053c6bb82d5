// The main window: the menu bar, the two pages behind their tabs and the one tree control.
// It is the window CSheet talks to (ISheetWindow): it shows what the sheet asks and hands the
// operator's commands to the sheet, which decides (page changes, closing, the topology
// commands, programming).
#pragma once

#include "app/sheet_window.h"

#include <QMainWindow>

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class AboutDlg;
class AlarmBanner;
class CConfigPage;
class CProgrammerPage;
class CSheet;
class CVelmoraTree;
class ExecutionTab;
class FocusRing;
class PageScroller;
class PaintThrottle;
class QAction;
class QLabel;
class QMenu;
class SheetTabs;

class MainWindow : public QMainWindow, public ISheetWindow {
    Q_OBJECT

public:
    // Menu 132.
    enum Command : int {
        kExecuteOnce = 32773,
        kAutomatedExecution = 32774,
        kTopologyNew = 32775,
        kTopologyLoad = 32776,
        kTopologySave = 32777,
        kHelpAbout = 32781,
    };
    enum MenuPosition : int {
        kExecutionOptionsMenu = 0,
        kTopologyMenu = 1,
        kHelpMenu = 2,
        kViewMenu = 3, // the window's own: the board view and the alarm sound
    };
    static constexpr int kMenuCount = 4;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The sheet's start-up (remembered topology, library, first enumeration). False when a
    // step failed; the window stays usable unless Sheet().StartupFatalError() is set.
    bool OnInitDialog();

    CSheet& Sheet() const { return *sheet_; }
    CConfigPage& ConfigPage() const { return *configPage_; }
    CProgrammerPage& ProgrammerPage() const { return *programmerPage_; }
    CVelmoraTree& Tree() const { return *tree_; }
    SheetTabs& Tabs() const { return *tabs_; }
    AboutDlg& AboutBox() const { return *aboutBox_; }
    ExecutionTab& ExecutionPageTab() const { return *executionTab_; }
    AlarmBanner& Banner() const { return *banner_; }
    FocusRing& Focus() const { return *focusRing_; }
    // View > Board View and View > Alarm Sound (remembered in the settings store).
    QAction* BoardViewAction() const { return boardViewAction_; }
    QAction* AlarmSoundAction() const { return alarmSoundAction_; }
    // What the status bar says about the production record and the line database (empty
    // while both are well).
    QString LedgerStateText() const;
    // The menu item of a command, and the popups by position.
    QAction* CommandAction(int command) const;
    QMenu* Menu(int position) const;

    void OnHelpAbout();
    // The texts of the status bar's fields, whole (a field may show a path shortened).
    QStringList StatusBarTexts() const;
    // The hub library in use, as the status bar's right end shows it.
    QString HubLibraryText() const;

    // ISheetWindow
    void AppendStatus(int page, const QString& line) override;
    void ActivatePage(int page) override;
    MessageAnswer ShowMessage(const MessageRequest& request) override;
    QString AskForFile(const FileDialogRequest& request) override;
    void ShowExecutionOption(bool once) override;
    void EnableTopologyMenu(bool enabled) override;
    void ShowStartButton() override;
    void UpdateCfgSettingUI() override;
    void InvalidateTree() override;
    void ShowStatusBar(const QStringList& fields) override;
    void ShowCounters(const std::optional<ProductionCounters>& counters) override;
    void ShowHubLibrary(const QString& text) override;
    void ShowLedgerState(const LedgerState& health) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Alt pressed and released alone opens the menu bar, as F10 does.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Without a remembered geometry, the first show sizes the window so that the pages have
    // exactly their template size.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class StatusField;
    void CreateMenus();
    // The size and place the window had when it was closed last (settings store); false when
    // none is remembered.
    bool RestoreGeometry();
    void SaveGeometry();
    QAction* AddCommand(QMenu* menu, int command, const char* text, bool checkable = false);
    void CreateViewMenu();
    // The menu bar from the keyboard: the first menu that can be used opens.
    void OpenMenuBar();
    // A size that fits the screen the window is on (its frame included), and a place there.
    void FitToScreen();
    void OnDestroy();

    std::unique_ptr<CSheet> sheet_;
    SheetTabs* tabs_ = nullptr;
    CConfigPage* configPage_ = nullptr;
    CProgrammerPage* programmerPage_ = nullptr;
    CVelmoraTree* tree_ = nullptr;
    AboutDlg* aboutBox_ = nullptr;
    QMenu* menus_[kMenuCount] = {nullptr, nullptr, nullptr, nullptr};
    PageScroller* configScroller_ = nullptr;
    ExecutionTab* executionTab_ = nullptr;
    AlarmBanner* banner_ = nullptr;
    FocusRing* focusRing_ = nullptr;
    QAction* boardViewAction_ = nullptr;
    QAction* alarmSoundAction_ = nullptr;
    QLabel* ledgerHealthField_ = nullptr;
    bool altAlone_ = false; // Alt is down and no other key came since
    std::map<int, QAction*> commands_;
    std::vector<StatusField*> statusFields_;
    StatusField* hubLibraryField_ = nullptr;
    bool destroyed_ = false;
    bool fitToPagesOnShow_ = false;
    PaintThrottle* treePaints_ = nullptr; // the tree viewport's child
};
