/*
 * The execution page: a DialogPage built from its template, whose ProgrammerPageModel holds every
 * control's state. Each button, radio button and sheet notification runs a model method first and
 * then Refresh, which copies the model's control states onto the widgets. A CountersPanel sits
 * over the hidden settings group and follows its geometry on every resize. A single-shot timer
 * re-arms itself each midnight to redraw the counters. Exporting the record asks for days and a
 * file, then hands the work to the sheet, whose callback reports the outcome.
 */
#include "ui/programmer_page.h"

#include "app/sheet.h"
#include "log/logger.h"
#include "pages/record_export_text.h"
#include "ui/counters_panel.h"
#include "ui/operator_dialogs.h"
#include "ui/status_box.h"

#include <QDateTime>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <chrono>

CProgrammerPage::CProgrammerPage(CSheet& sheet, QWidget* parent)
    : DialogPage(ProgrammerPageTemplate(), treecolors::ProgrammerPageLegend,
                 ProgrammerPageModel::kStatusBox, parent),
      sheet_(sheet), model_(sheet) {
    // Whenever the model adds a status line, the status box is shown the model's whole status
    // together with how many lines were removed and the new line.
    model_.SetStatusListener([this](qsizetype removed, const QString& line) {
        StatusBoxWidget()->ShowAppended(model_.Status(), removed, line);
    });
    using M = ProgrammerPageModel;
    // handler is a pointer to a model method. Refresh runs after it so that the widgets show the
    // state the handler left.
    auto button = [this](int id, void (M::*handler)()) {
        connect(ControlAs<QAbstractButton>(id), &QAbstractButton::clicked, this, [this, handler] {
            (model_.*handler)();
            Refresh();
        });
    };
    button(M::kStartButton, &M::OnBnClickedButtonStart);
    button(M::kStopButton, &M::OnBnClickedStopProgramButton);
    // A radio button is chosen by a click, the keyboard or a screen reader's action; each
    // turns it on (the page's own updates block the signal).
    auto radio = [this](int id, void (M::*handler)()) {
        // toggled fires for the button turned off as well as the one turned on; only the one
        // turned on runs its handler. Switching from Once to Automated therefore runs the
        // Automated handler alone.
        connect(ControlAs<QAbstractButton>(id), &QAbstractButton::toggled, this,
                [this, handler](bool on) {
                    if (on) {
                        (model_.*handler)();
                        Refresh();
                    }
                });
    };
    radio(M::kRadioOnce, &M::OnBnClickedRadioOnce);
    radio(M::kRadioAutomated, &M::OnBnClickedRadioAutomated);

    // The settings group stays hidden; the panel takes its place and follows it.
    counters_ = new CountersPanel(this);
    counters_->setObjectName(QStringLiteral("countersPanel"));
    // The panel takes the settings group's place; resizeEvent keeps it there after layout changes.
    counters_->setGeometry(Control(M::kSettingsGroup)->geometry());
    connect(counters_, &CountersPanel::ExportRequested, this,
            &CProgrammerPage::OnBnClickedExportRecord);
    dayChange_ = new QTimer(this);
    dayChange_->setSingleShot(true);
    // Each firing redraws the counters and then arms the timer for the next midnight, so one start
    // keeps it running day after day.
    connect(dayChange_, &QTimer::timeout, this, [this] {
        ShowCounters(sheet_.Counters());
        ScheduleDayChange();
    });
    ScheduleDayChange();
}

void CProgrammerPage::resizeEvent(QResizeEvent* event) {
    DialogPage::resizeEvent(event);
    counters_->setGeometry(Control(ProgrammerPageModel::kSettingsGroup)->geometry());
}

void CProgrammerPage::ScheduleDayChange() {
    const QDateTime now = QDateTime::currentDateTime();
    // At 23:59:30, for example, the time to midnight is 30000 ms, so the timer fires after 31000
    // ms. max keeps the wait from going below zero.
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // A second late, so that the record's "today" is the new day.
    dayChange_->start(std::chrono::milliseconds(std::max<qint64>(now.msecsTo(midnight), 0) + 1000));
}

void CProgrammerPage::ShowCounters(const std::optional<ProductionCounters>& counters) {
    counters_->ShowCounters(counters);
}

void CProgrammerPage::OnBnClickedExportRecord() {
    CLogger log("CProgrammerPage::OnBnClickedExportRecord");
    using namespace recordexport;
    const QDate today = QDate::currentDate();
    // Today alone is offered as the range.
    const std::optional<DayRange> days = OperatorDialogs::AskForDateRange(window(), {today, today});
    if (!days) {
        return;
    }
    // An empty path means the file dialog was cancelled.
    const QString path = sheet_.AskFile(FileRequest(*days));
    if (path.isEmpty()) {
        return;
    }
    // The rows are read away from this thread; the page goes on meanwhile.
    const DayRange range = *days;
    // The range and path are copied into the callback because it runs after this method has
    // returned.
    sheet_.ExportRecord(
        range.first, range.last, path, [this, range, path](Expected<void> exported) {
            CLogger trace("CProgrammerPage::RecordExported");
            if (!exported) {
                trace.Log(CLogger::kLevelMessage, "Export to %s failed: %s", qUtf8Printable(path),
                          qUtf8Printable(exported.Error().text));
                // A failure is logged and then shown to the operator with the error's text.
                sheet_.Ask(FailedMessage(exported.Error().text));
                return;
            }
            // The file as written tells how many attempts it holds.
            QFile file(path);
            // A file that cannot be opened is counted as an empty buffer.
            const QByteArray csv = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            sheet_.AddStatus(DoneText(range, CsvRecordCount(csv), path));
        });
}

void CProgrammerPage::OnInitDialog() {
    model_.OnInitDialog();
    Refresh();
}

void CProgrammerPage::OnSetActive() {
    model_.OnSetActive();
    Refresh();
}

void CProgrammerPage::ShowStartButton() {
    model_.ShowStartButton();
    Refresh();
}

void CProgrammerPage::ShowExecutionOption(bool once) {
    model_.ShowExecutionOption(once);
    Refresh();
}

void CProgrammerPage::AddStatus(const QString& text) {
    // No Refresh is needed here: the status box is updated through the model's status listener.
    model_.AddStatus(text);
}

StatusBox* CProgrammerPage::StatusBoxWidget() const {
    return ControlAs<StatusBox>(ProgrammerPageModel::kStatusBox);
}

void CProgrammerPage::Refresh() {
    ShowControls(model_.Controls());
    // The topology file box is a multi-line box of its own kind.
    auto* path = ControlAs<QPlainTextEdit>(ProgrammerPageModel::kTopologyFileBox);
    const QString file = model_.Controls().At(ProgrammerPageModel::kTopologyFileBox).text;
    // The box is rewritten only when its text differs, since setPlainText would reset the cursor
    // and scroll position of a box that already shows the right file.
    if (path != nullptr && path->toPlainText() != file) {
        path->setPlainText(file);
    }
}
