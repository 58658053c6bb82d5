/*
 * Builds the main window around a CSheet, with an alarm banner and two tabs: the configuration
 * page in a scroller and the execution tab. One tree moves to whichever page is active and follows
 * that page's frame. Each menu command is named by its command number and kept in commands_, and
 * the View toggles persist to the settings store. Sizing goes in order: OnInitDialog restores the
 * saved geometry or sizes to the hint, the first show corrects the hint, and FitToScreen keeps the
 * whole frame on screen. An application-wide filter opens the menu bar on a lone Alt.
 */
#include "ui/main_window.h"

#include "app/command_line.h"
#include "app/settings_store.h"
#include "app/sheet.h"
#include "app/window_registry.h"
#include "log/logger.h"
#include "pages/close_rules.h"
#include "pages/ledger_health_text.h"
#include "pages/sheet_keys.h"
#include "ui/about_dlg.h"
#include "ui/alarm_banner.h"
#include "ui/config_page.h"
#include "ui/counters_panel.h"
#include "ui/execution_tab.h"
#include "ui/focus_ring.h"
#include "ui/operator_dialogs.h"
#include "ui/page_scroller.h"
#include "ui/paint_throttle.h"
#include "ui/programmer_page.h"
#include "ui/sheet_tabs.h"
#include "ui/tool_icon.h"
#include "ui/velmora_tree.h"
#include "ui/wheel_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Space between the window's edges and the tab control, and around a status bar text.
constexpr int kSheetMargin = 7;
constexpr int kStatusFieldMargin = 4;
// Room for a window frame before the window manager has told its size.
constexpr QMargins kAssumedFrame(8, 32, 8, 8);

} // namespace

// A section of the status bar. The first one (the topology file) takes the room the others
// leave, and a long path is shortened in its middle, where a folder name matters least; the
// others are short and shown whole. The whole text is the tooltip.
class MainWindow::StatusField : public QLabel {
public:
    // An Ignored horizontal policy lets the first field be squeezed to any width and take what the
    // others leave; Fixed keeps the others at their sizeHint.
    StatusField(QWidget* parent, bool takesTheRest) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(takesTheRest ? QSizePolicy::Ignored : QSizePolicy::Fixed,
                      QSizePolicy::Preferred);
        setContentsMargins(kStatusFieldMargin, 0, kStatusFieldMargin, 0);
    }
    void SetFullText(const QString& text) {
        fullText_ = text;
        setToolTip(text);
        updateGeometry(); // a field shown whole takes the width of its new text
        Elide();
    }
    const QString& FullText() const { return fullText_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        Elide();
    }
    // The width is measured on the full text, not the elided one, so a Fixed field shows its whole
    // text; e.g. a 120.3-pixel text with margins of 4 and 4 and no margin() gives 121 + 8 = 129.
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        // Rounded up: a width rounded down would elide the text it was measured for.
        const int text =
            static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_)));
        return {text + margins.left() + margins.right() + 2 * margin(),
                QLabel::sizeHint().height()};
    }

private:
    // Elides to the contents rectangle, which leaves out the margins; a negative width is clamped
    // to zero. Comparing first avoids setting an unchanged text on every resize.
    void Elide() {
        const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideMiddle,
                                                       std::max(0, contentsRect().width()));
        if (text() != shown) {
            setText(shown);
        }
    }

    QString fullText_;
};

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromLatin1(windowregistry::kMainWindowCaption));
    setWindowIcon(ToolIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    // The sheet comes first, because the banner, both pages and the execution tab are built from
    // it.
    sheet_ = std::make_unique<CSheet>(*this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(kSheetMargin, kSheetMargin, kSheetMargin, kSheetMargin);
    banner_ = new AlarmBanner(sheet_->Boards(), central);
    layout->addWidget(banner_);
    tabs_ = new SheetTabs(central);
    configPage_ = new CConfigPage(*sheet_);
    programmerPage_ = new CProgrammerPage(*sheet_);
    configScroller_ = new PageScroller(configPage_, tabs_);
    executionTab_ = new ExecutionTab(*programmerPage_, sheet_->Boards(), tabs_);
    tabs_->addTab(configScroller_, configPage_->windowTitle());
    tabs_->addTab(executionTab_, programmerPage_->windowTitle());
    for (DialogPage* page :
         {static_cast<DialogPage*>(configPage_), static_cast<DialogPage*>(programmerPage_)}) {
        // The tree follows its frame when the page grows or shrinks.
        connect(page, &DialogPage::TreeFrameChanged, this, [this, page](const QRect& frame) {
            // Only the page that holds the tree right now moves it; the signal of the other page
            // is ignored.
            if (tree_ != nullptr && tree_->parentWidget() == page) {
                tree_->setGeometry(frame);
            }
        });
    }
    layout->addWidget(tabs_);
    setCentralWidget(central);
    connect(tabs_, &SheetTabs::PageRequested, this,
            [this](int page) { sheet_->RequestActivePage(page); });

    // The tree starts on the configuration page at its frame; ActivatePage moves it to the active
    // page later.
    tree_ = new CVelmoraTree(*sheet_, configPage_);
    // InvalidateTree asks for repaints through this throttle rather than updating the tree
    // directly.
    treePaints_ = new PaintThrottle(tree_->viewport());
    tree_->setGeometry(configPage_->TreeFrame());

    aboutBox_ = new AboutDlg(this);
    CreateMenus();
    CreateViewMenu();
    statusBar()->setSizeGripEnabled(true);
    ledgerHealthField_ = new QLabel(statusBar());
    ledgerHealthField_->setObjectName(QStringLiteral("ledgerHealthField"));
    ledgerHealthField_->setTextFormat(Qt::PlainText);
    // Red text for ledger warnings; the field stays hidden until ShowLedgerState gives it text.
    QPalette alarm = ledgerHealthField_->palette();
    alarm.setColor(QPalette::WindowText, QColor(200, 0, 0));
    ledgerHealthField_->setPalette(alarm);
    statusBar()->addPermanentWidget(ledgerHealthField_);
    ledgerHealthField_->hide();

    GuardWheel(*this);
    focusRing_ = new FocusRing(*this);
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this,
            &MainWindow::OpenMenuBar);
    // Installed on the application, so eventFilter sees the key events of every widget; the
    // destructor removes it before anything else.
    qApp->installEventFilter(this);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (fitToPagesOnShow_) {
        // The size hint is close; shown, the pages tell how far off it is.
        fitToPagesOnShow_ = false;
        // Done once, on the first show after no geometry was restored; e.g. a scroller 20 pixels
        // wider and 10 taller than the page's size hint shrinks the window by 20x10.
        resize(size() - (configScroller_->size() - configPage_->sizeHint()));
    }
    // A maximized or full-screen window is left where the window manager put it.
    if (!isMaximized() && !isFullScreen()) {
        FitToScreen();
    }
}

void MainWindow::FitToScreen() {
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) {
        return;
    }
    const QRect available = shownOn->availableGeometry();
    // The assumed margins stand until the window is visible and its frame geometry differs from
    // its geometry; then the real margins are measured.
    QMargins frame = kAssumedFrame;
    if (isVisible() && frameGeometry() != geometry()) {
        const QRect inner = geometry();
        const QRect outer = frameGeometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    const QSize room = available.size().shrunkBy(frame);
    if (width() > room.width() || height() > room.height()) {
        resize(size().boundedTo(room));
    }
    // The whole frame on the screen: the title bar and the status bar both reachable.
    QRect outer = geometry().marginsAdded(frame);
    // The upper bound is raised to the lower one when the frame is wider than the screen, which
    // keeps clamp valid and pins the frame to the screen's left; e.g. a screen of 1920 with an
    // 800-wide frame at 1500 moves the frame to 1120.
    outer.moveLeft(std::clamp(outer.left(), available.left(),
                              std::max(available.left(), available.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - outer.height())));
    const QPoint inner = outer.topLeft() + QPoint(frame.left(), frame.top());
    if (inner != geometry().topLeft()) {
        // move() places the frame, not the inside, so the offset between pos() and the inner
        // top-left is taken off the wanted inner point.
        move(inner - (geometry().topLeft() - pos()));
    }
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // OnDestroy does its work only once, so the sheet's OnDestroy runs once even if it already ran
    // before the destructor.
    OnDestroy();
    // The views go before the sheet whose tree they show.
    delete tree_;
    tree_ = nullptr;
    treePaints_ = nullptr;
    // Deleting the central widget takes the banner, tabs and everything under them along; the
    // pointers are nulled so the members no longer point at freed widgets while the sheet is
    // reset.
    delete takeCentralWidget();
    configPage_ = nullptr;
    programmerPage_ = nullptr;
    tabs_ = nullptr;
    sheet_.reset();
}

void MainWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    // Every menu and item has a mnemonic; the topology commands have the usual shortcuts.
    menus_[kExecutionOptionsMenu] = bar->addMenu(QStringLiteral("&Execution Options"));
    menus_[kTopologyMenu] = bar->addMenu(QStringLiteral("&Topology"));
    menus_[kHelpMenu] = bar->addMenu(QStringLiteral("&Help"));

    // Only the two execution options are checkable; ShowExecutionOption keeps exactly one of them
    // checked.
    QAction* once = AddCommand(menus_[kExecutionOptionsMenu], kExecuteOnce, "Execute &Once", true);
    QAction* automated = AddCommand(menus_[kExecutionOptionsMenu], kAutomatedExecution,
                                    "&Automated Execution", true);
    // The sheet decides; the marks then show what it decided (a refused command leaves them).
    connect(once, &QAction::triggered, this, [this] {
        sheet_->OnProgramoptionsProgramonce();
        ShowExecutionOption(sheet_->IsExecuteOnce());
    });
    connect(automated, &QAction::triggered, this, [this] {
        sheet_->OnProgramoptionsAutomatedprogram();
        ShowExecutionOption(sheet_->IsExecuteOnce());
    });
    QAction* topologyNew = AddCommand(menus_[kTopologyMenu], kTopologyNew, "&New");
    topologyNew->setShortcut(QKeySequence::New);
    connect(topologyNew, &QAction::triggered, this, [this] { sheet_->OnTopologyView(); });
    QAction* load = AddCommand(menus_[kTopologyMenu], kTopologyLoad, "&Load       ");
    load->setShortcut(QKeySequence::Open);
    connect(load, &QAction::triggered, this, [this] { sheet_->OnTopologyLoad(); });
    QAction* save = AddCommand(menus_[kTopologyMenu], kTopologySave, "&Save       ");
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { sheet_->OnTopologySave(); });
    connect(AddCommand(menus_[kHelpMenu], kHelpAbout, "&About"), &QAction::triggered, this,
            &MainWindow::OnHelpAbout);
    // Execute Once is marked until the sheet reports otherwise.
    ShowExecutionOption(true);
}

void MainWindow::CreateViewMenu() {
    menus_[kViewMenu] = menuBar()->addMenu(QStringLiteral("&View"));
    boardViewAction_ = menus_[kViewMenu]->addAction(QStringLiteral("&Board View"));
    boardViewAction_->setObjectName(QStringLiteral("boardView"));
    boardViewAction_->setCheckable(true);
    // The board view defaults to on and the alarm sound to off when the store has no flag.
    boardViewAction_->setChecked(settingsstore::ReadFlag(settingsstore::kBoardViewKey, true));
    executionTab_->SetBoardViewWanted(boardViewAction_->isChecked());
    connect(boardViewAction_, &QAction::toggled, this, [this](bool on) {
        executionTab_->SetBoardViewWanted(on);
        // A failed write is ignored; the toggle still takes effect for this run.
        static_cast<void>(settingsstore::WriteFlag(settingsstore::kBoardViewKey, on));
    });
    alarmSoundAction_ = menus_[kViewMenu]->addAction(QStringLiteral("Alarm &Sound"));
    alarmSoundAction_->setObjectName(QStringLiteral("alarmSound"));
    alarmSoundAction_->setCheckable(true);
    alarmSoundAction_->setChecked(settingsstore::ReadFlag(settingsstore::kAlarmSoundKey, false));
    banner_->SetSoundOn(alarmSoundAction_->isChecked());
    connect(alarmSoundAction_, &QAction::toggled, this, [this](bool on) {
        banner_->SetSoundOn(on);
        static_cast<void>(settingsstore::WriteFlag(settingsstore::kAlarmSoundKey, on));
    });
}

void MainWindow::OpenMenuBar() {
    // Menus are tried in menus_ index order, and F10 opens the first enabled one; with none
    // enabled it does nothing.
    for (QMenu* menu : menus_) {
        if (menu != nullptr && menu->menuAction()->isEnabled()) {
            menuBar()->setActiveAction(menu->menuAction());
            return;
        }
    }
}

QAction* MainWindow::AddCommand(QMenu* menu, int command, const char* text, bool checkable) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    // Naming by command number lets the action be found by that number.
    action->setObjectName(QString::number(command));
    action->setCheckable(checkable);
    // A second command with the same number replaces the earlier action in the map.
    commands_[command] = action;
    return action;
}

QAction* MainWindow::CommandAction(int command) const {
    const auto it = commands_.find(command);
    return it != commands_.end() ? it->second : nullptr;
}

QMenu* MainWindow::Menu(int position) const {
    // An out-of-range position gives null instead of reading past the array.
    return position >= 0 && position < kMenuCount ? menus_[position] : nullptr;
}

bool MainWindow::OnInitDialog() {
    configPage_->OnInitDialog(commandline::OtpDumpFlag());
    programmerPage_->OnInitDialog();
    const bool started = sheet_->OnInitDialog();
    ShowCounters(sheet_->Counters());
    // The status bar has its fields now: the size is final.
    fitToPagesOnShow_ = !RestoreGeometry();
    // With a restored geometry nothing is fitted on show; otherwise the window takes its hint now
    // and is corrected once shown.
    if (fitToPagesOnShow_) {
        resize(sizeHint());
        FitToScreen();
    }
    return started;
}

void MainWindow::OnDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    sheet_->OnDestroy();
}

bool MainWindow::RestoreGeometry() {
    const QByteArray geometry = settingsstore::ReadWindowGeometry();
    // An empty stored geometry counts as not restored.
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

void MainWindow::SaveGeometry() {
    if (!settingsstore::WriteWindowGeometry(saveGeometry())) {
        CLogger log("MainWindow::SaveGeometry");
        log.Log(CLogger::kLevelMessage,
                "Cannot remember the window's size and place in the settings store");
    }
}

QStringList MainWindow::StatusBarTexts() const {
    QStringList texts;
    for (const StatusField* field : statusFields_) {
        texts.push_back(field->FullText());
    }
    return texts;
}

// Fields are reused: surplus ones are deleted from the end and missing ones appended; e.g. going
// from three texts to one deletes two fields. Only the first field ever created stretches.
void MainWindow::ShowStatusBar(const QStringList& fields) {
    while (statusFields_.size() > static_cast<std::size_t>(fields.size())) {
        delete statusFields_.back();
        statusFields_.pop_back();
    }
    while (statusFields_.size() < static_cast<std::size_t>(fields.size())) {
        const bool first = statusFields_.empty();
        auto* field = new StatusField(statusBar(), first);
        // Names run statusField0, statusField1 and so on, by position.
        field->setObjectName(QStringLiteral("statusField%1").arg(statusFields_.size()));
        statusBar()->addWidget(field, first ? 1 : 0);
        statusFields_.push_back(field);
    }
    for (std::size_t i = 0; i < statusFields_.size(); ++i) {
        statusFields_[i]->SetFullText(fields.at(static_cast<qsizetype>(i)));
    }
}

QString MainWindow::HubLibraryText() const {
    return hubLibraryField_ != nullptr ? hubLibraryField_->FullText() : QString();
}

void MainWindow::ShowHubLibrary(const QString& text) {
    if (hubLibraryField_ == nullptr) {
        // At the bar's right end, shortened before the topology file is: a third of the bar at most
        hubLibraryField_ = new StatusField(statusBar(), false);
        hubLibraryField_->setObjectName(QStringLiteral("hubLibraryField"));
        // Preferred replaces the constructor's Fixed policy, so this field can shrink down to its
        // minimum when the bar is short of room.
        hubLibraryField_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        hubLibraryField_->setMinimumWidth(kStatusFieldMargin * 4);
        // E.g. a 900-pixel window caps the field at 300; it never goes below 16. resizeEvent keeps
        // this cap up to date.
        hubLibraryField_->setMaximumWidth(std::max(kStatusFieldMargin * 4, width() / 3));
        statusBar()->addPermanentWidget(hubLibraryField_);
    }
    hubLibraryField_->SetFullText(text);
    aboutBox_->SetHubLibraryText(text);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (hubLibraryField_ != nullptr) {
        hubLibraryField_->setMaximumWidth(std::max(kStatusFieldMargin * 4, width() / 3));
    }
}

void MainWindow::OnHelpAbout() {
    aboutBox_->OnInitDialog();
    OperatorDialogs::RunModal(*aboutBox_);
}

void MainWindow::AppendStatus(int page, const QString& line) {
    if (page == kConfigPage) {
        configPage_->AddStatus(line);
    } else if (page == kProgrammerPage) {
        programmerPage_->AddStatus(line);
    }
}

void MainWindow::ActivatePage(int page) {
    // Any page number other than the programmer page means the configuration page.
    DialogPage* target = page == kProgrammerPage ? static_cast<DialogPage*>(programmerPage_)
                                                 : static_cast<DialogPage*>(configPage_);
    tabs_->ShowPage(page);
    // The page takes the tree over.
    const bool hadFocus = tree_->hasFocus();
    if (tree_->parentWidget() != target) {
        tree_->setParent(target);
    }
    tree_->setGeometry(target->TreeFrame());
    tree_->show();
    if (hadFocus) {
        tree_->setFocus();
    }
    if (page == kProgrammerPage) {
        programmerPage_->OnSetActive();
    }
}

MessageAnswer MainWindow::ShowMessage(const MessageRequest& request) {
    return OperatorDialogs::ShowMessage(this, request);
}

QString MainWindow::AskForFile(const FileDialogRequest& request) {
    return OperatorDialogs::AskForFile(this, request);
}

void MainWindow::ShowExecutionOption(bool once) {
    if (QAction* action = CommandAction(kExecuteOnce)) {
        action->setChecked(once);
    }
    if (QAction* action = CommandAction(kAutomatedExecution)) {
        action->setChecked(!once);
    }
    if (programmerPage_ != nullptr) {
        programmerPage_->ShowExecutionOption(once);
    }
}

void MainWindow::EnableTopologyMenu(bool enabled) {
    // The topology menu follows `enabled`, while the execution options menu is enabled here in
    // every case.
    menus_[kTopologyMenu]->menuAction()->setEnabled(enabled);
    // A greyed menu's shortcuts do nothing either.
    for (const int command : {kTopologyNew, kTopologyLoad, kTopologySave}) {
        // These actions are never null, since CreateMenus adds all three.
        CommandAction(command)->setEnabled(enabled);
    }
    menus_[kExecutionOptionsMenu]->menuAction()->setEnabled(true);
}

void MainWindow::ShowStartButton() {
    programmerPage_->ShowStartButton();
}

void MainWindow::ShowCounters(const std::optional<ProductionCounters>& counters) {
    if (programmerPage_ != nullptr) {
        programmerPage_->ShowCounters(counters);
    }
}

void MainWindow::ShowLedgerState(const LedgerState& health) {
    banner_->ShowLedgerState(health);
    programmerPage_->Counters()->ShowLedgerState(health);
    const QString text = ledgerhealth::StatusBarText(health);
    ledgerHealthField_->setText(text);
    ledgerHealthField_->setToolTip(text);
    // An empty text hides the field, and LedgerStateText then returns an empty string.
    ledgerHealthField_->setVisible(!text.isEmpty());
}

QString MainWindow::LedgerStateText() const {
    return ledgerHealthField_->isHidden() ? QString() : ledgerHealthField_->text();
}

void MainWindow::UpdateCfgSettingUI() {
    configPage_->UpdateCfgSettingUI();
}

void MainWindow::InvalidateTree() {
    if (tree_ != nullptr) {
        // treePaints_ is made and cleared together with tree_, so checking the tree covers both.
        treePaints_->Changed();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A running line first ("Quit Tool?"), then changes that would be lost.
    if (!sheet_->ConfirmClose() || !closerules::ConfirmUnsavedChanges(*sheet_)) {
        event->ignore();
        return;
    }
    // The geometry is saved only when the close goes ahead.
    SaveGeometry();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Keys the sheet claims are accepted here and go no further.
    if (SheetConsumesKey(event->key())) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ours = widget != nullptr && widget->window() == this;
        const bool alt = key->key() == Qt::Key_Alt && !key->isAutoRepeat();
        if (type == QEvent::KeyPress) {
            // Only a press of Alt alone, in this window, arms the flag; any other key press clears
            // it, and so does a mouse press.
            altAlone_ = ours && alt && key->modifiers() == Qt::AltModifier;
        } else if (alt && altAlone_ && ours) {
            altAlone_ = false;
            // Styles that open the menu bar with Alt by themselves are left to it.
            if (!style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, this)) {
                OpenMenuBar();
            }
        }
    } else if (type == QEvent::MouseButtonPress) {
        altAlone_ = false;
    }
    // The filter only watches: every event is passed on.
    return QMainWindow::eventFilter(watched, event);
}
