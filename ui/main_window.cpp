#include "ui/main_window.h"

#include "app/command_line.h"
#include "app/settings_store.h"
#include "app/sheet.h"
#include "app/window_registry.h"
#include "log/logger.h"
#include "pages/sheet_keys.h"
#include "ui/about_dlg.h"
#include "ui/config_page.h"
#include "ui/operator_dialogs.h"
#include "ui/programmer_page.h"
#include "ui/sheet_tabs.h"
#include "ui/tool_icon.h"
#include "ui/velmora_tree.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Space between the window's edges and the tab control, and around a status bar text.
constexpr int kSheetMargin = 7;
constexpr int kStatusFieldMargin = 4;

// Shows a page at its template size or larger; on a screen too small for the template the
// page scrolls instead of being squeezed.
class PageScroller : public QScrollArea {
public:
    PageScroller(DialogPage* page, QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(page);
    }
    QSize sizeHint() const override { return widget()->sizeHint(); }
};

} // namespace

// A section of the status bar. The first one (the topology file) takes the room the others
// leave, and a long path is shortened in its middle, where a folder name matters least; the
// others are short and shown whole. The whole text is the tooltip.
class MainWindow::StatusField : public QLabel {
public:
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
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        // Rounded up: a width rounded down would elide the text it was measured for.
        const int text =
            static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_)));
        return {text + margins.left() + margins.right() + 2 * margin(),
                QLabel::sizeHint().height()};
    }

private:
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

    sheet_ = std::make_unique<CSheet>(*this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(kSheetMargin, kSheetMargin, kSheetMargin, kSheetMargin);
    tabs_ = new SheetTabs(central);
    configPage_ = new CConfigPage(*sheet_);
    programmerPage_ = new CProgrammerPage(*sheet_);
    for (DialogPage* page :
         {static_cast<DialogPage*>(configPage_), static_cast<DialogPage*>(programmerPage_)}) {
        tabs_->addTab(new PageScroller(page, tabs_), page->windowTitle());
        // The tree follows its frame when the page grows or shrinks.
        connect(page, &DialogPage::TreeFrameChanged, this, [this, page](const QRect& frame) {
            if (tree_ != nullptr && tree_->parentWidget() == page) {
                tree_->setGeometry(frame);
            }
        });
    }
    layout->addWidget(tabs_);
    setCentralWidget(central);
    connect(tabs_, &SheetTabs::PageRequested, this,
            [this](int page) { sheet_->RequestActivePage(page); });

    tree_ = new CVelmoraTree(*sheet_, configPage_);
    tree_->setGeometry(configPage_->TreeFrame());

    aboutBox_ = new AboutDlg(this);
    CreateMenus();
    statusBar()->setSizeGripEnabled(true);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (fitToPagesOnShow_) {
        // The size hint is close; shown, the pages tell how far off it is.
        fitToPagesOnShow_ = false;
        resize(size() - (configPage_->size() - configPage_->sizeHint()));
    }
}

MainWindow::~MainWindow() {
    OnDestroy();
    // The views go before the sheet whose tree they show.
    delete tree_;
    tree_ = nullptr;
    delete takeCentralWidget();
    configPage_ = nullptr;
    programmerPage_ = nullptr;
    tabs_ = nullptr;
    sheet_.reset();
}

void MainWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    menus_[kExecutionOptionsMenu] = bar->addMenu(QStringLiteral("Execution Options"));
    menus_[kTopologyMenu] = bar->addMenu(QStringLiteral("Topology"));
    menus_[kHelpMenu] = bar->addMenu(QStringLiteral("Help"));

    QAction* once = AddCommand(menus_[kExecutionOptionsMenu], kExecuteOnce, "Execute Once", true);
    QAction* automated =
        AddCommand(menus_[kExecutionOptionsMenu], kAutomatedExecution, "Automated Execution", true);
    // The sheet decides; the marks then show what it decided (a refused command leaves them).
    connect(once, &QAction::triggered, this, [this] {
        sheet_->OnProgramoptionsProgramonce();
        ShowExecutionOption(sheet_->IsExecuteOnce());
    });
    connect(automated, &QAction::triggered, this, [this] {
        sheet_->OnProgramoptionsAutomatedprogram();
        ShowExecutionOption(sheet_->IsExecuteOnce());
    });
    connect(AddCommand(menus_[kTopologyMenu], kTopologyNew, "New"), &QAction::triggered, this,
            [this] { sheet_->OnTopologyView(); });
    connect(AddCommand(menus_[kTopologyMenu], kTopologyLoad, "Load       "), &QAction::triggered,
            this, [this] { sheet_->OnTopologyLoad(); });
    connect(AddCommand(menus_[kTopologyMenu], kTopologySave, "Save       "), &QAction::triggered,
            this, [this] { sheet_->OnTopologySave(); });
    connect(AddCommand(menus_[kHelpMenu], kHelpAbout, "About"), &QAction::triggered, this,
            &MainWindow::OnHelpAbout);
    ShowExecutionOption(true);
}

QAction* MainWindow::AddCommand(QMenu* menu, int command, const char* text, bool checkable) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setObjectName(QString::number(command));
    action->setCheckable(checkable);
    commands_[command] = action;
    return action;
}

QAction* MainWindow::CommandAction(int command) const {
    const auto it = commands_.find(command);
    return it != commands_.end() ? it->second : nullptr;
}

QMenu* MainWindow::Menu(int position) const {
    return position >= 0 && position < 3 ? menus_[position] : nullptr;
}

bool MainWindow::OnInitDialog() {
    configPage_->OnInitDialog(commandline::OtpDumpFlag());
    programmerPage_->OnInitDialog();
    const bool started = sheet_->OnInitDialog();
    ShowCounters(sheet_->Counters());
    // The status bar has its fields now: the size is final.
    fitToPagesOnShow_ = !RestoreGeometry();
    if (fitToPagesOnShow_) {
        resize(sizeHint());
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
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

void MainWindow::SaveGeometry() {
    if (!settingsstore::WriteWindowGeometry(saveGeometry())) {
        CLogger log("MainWindow::SaveGeometry");
        log.Log(2, "Cannot remember the window's size and place in the settings store");
    }
}

QStringList MainWindow::StatusBarTexts() const {
    QStringList texts;
    for (const StatusField* field : statusFields_) {
        texts.push_back(field->FullText());
    }
    return texts;
}

void MainWindow::ShowStatusBar(const QStringList& fields) {
    while (statusFields_.size() > static_cast<std::size_t>(fields.size())) {
        delete statusFields_.back();
        statusFields_.pop_back();
    }
    while (statusFields_.size() < static_cast<std::size_t>(fields.size())) {
        const bool first = statusFields_.empty();
        auto* field = new StatusField(statusBar(), first);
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
        hubLibraryField_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        hubLibraryField_->setMinimumWidth(kStatusFieldMargin * 4);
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
    menus_[kTopologyMenu]->menuAction()->setEnabled(enabled);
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

void MainWindow::UpdateCfgSettingUI() {
    configPage_->UpdateCfgSettingUI();
}

void MainWindow::InvalidateTree() {
    if (tree_ != nullptr) {
        tree_->viewport()->update();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!sheet_->ConfirmClose()) {
        event->ignore();
        return;
    }
    SaveGeometry();
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (SheetConsumesKey(event->key())) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
