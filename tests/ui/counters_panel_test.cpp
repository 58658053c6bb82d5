// The execution page's production counters: the panel fits where the hidden settings group
// stands and follows it when the window grows, counts a run's boards as their results arrive
// (against a hand count), starts from today's record, says so when there is no record, and
// exports the record through the date range and save dialogs.
#include "app/settings_store.h"
#include "ledger/record_csv.h"
#include "pages/programmer_page_model.h"
#include "tests/support/bench_builder.h"
#include "tests/support/qt_print.h"
#include "tests/support/record_checks.h"
#include "tests/support/topology_file.h"
#include "ui/counters_panel.h"
#include "ui/date_range_dialog.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDateEdit>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace testsupport;
using uitest::WindowBench;

// Two Fennel hubs: H1 at 1-1-1 passes at once, H2 at 1-1-2 fails its programming after
// `failingMs`, so the panel can be read between the two results.
QString UsePassingAndFailingHub(int failingMs) {
    SimBoard passing;
    SimBoard failing;
    failing.position = 2;
    failing.fault = u"program"_s;
    failing.extra.insert(u"programmingMs"_s, failingMs);
    SimBenchJson bench(1, 5);
    bench.Add(passing).Add(failing);
    if (UseBench(bench.ToJson()).isEmpty()) {
        return QString();
    }
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    TopologyNode h1 = TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, kMemorySpiPartialCfg, cfg, true, true);
    h1.Scheme(false, u"KDX"_s, u"0001"_s, u"9999"_s, u"0001"_s);
    TopologyNode h2 = TopologyNode::Hub(u"1-1-2"_s, u"H2"_s, kMemorySpiPartialCfg, cfg, true, true);
    h2.Scheme(false, u"SEC"_s, u"0001"_s, u"9999"_s, u"0001"_s);
    const QString tcf = QDir::current().absoluteFilePath(u"counted.tcf"_s);
    return WriteTopologyFile(tcf, {TopologyNode::Controller(u"1-1"_s), h1, h2}) ? tcf : QString();
}

// The window on the execution page with `tcf` loaded.
void OpenOnExecutionPage(const WindowBench& bench, const QString& tcf) {
    OperatorDialogs::SetNextFile(tcf);
    bench.window->CommandAction(MainWindow::kTopologyLoad)->trigger();
    bench.ClickTab(kProgrammerPage);
    ASSERT_EQ(bench.window->Tabs().currentIndex(), kProgrammerPage);
    // The record is read away from the event thread: its first counters come a moment later.
    PumpUntil([&] { return bench.sheet().Counters().has_value(); }, 3000);
}

CountersPanel& Panel(const WindowBench& bench) {
    return *bench.programmer().Counters();
}

// What the panel's number labels show: passed, failed, yield, serials used.
QStringList Shown(const WindowBench& bench, const QString& column) {
    QStringList texts;
    for (const char* row : {"Passed", "Failed", "Yield", "SerialsUsed"}) {
        const auto* label = Panel(bench).findChild<QLabel*>(column + QString::fromLatin1(row));
        texts.push_back(label != nullptr ? label->text() : u"(none)"_s);
    }
    return texts;
}

// START, until the manager has started. Its run may be over already: a run of fast boards can
// begin and end between two looks at whether the manager runs.
void Start(const WindowBench& bench) {
    QTest::mouseClick(
        bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kStartButton),
        Qt::LeftButton);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bench.sheet().LastRun().started; }, 30000));
}

bool RunEnds(const WindowBench& bench) {
    return PumpUntil([&] { return bench.sheet().LastRun().ended; }, 30000);
}

// Whether `inner`, in `parent`'s coordinates, lies inside it.
bool Inside(const QWidget& inner, const QWidget& parent) {
    return parent.rect().contains(inner.geometry());
}

TEST(CountersPanel, FitsTheSettingsGroupsPlaceAndFollowsItWhenTheWindowGrows) {
    WindowBench bench;
    bench.LoadExample();
    bench.ClickTab(kProgrammerPage);
    CProgrammerPage& page = bench.programmer();
    CountersPanel& panel = Panel(bench);
    QWidget* settings = page.Control(ProgrammerPageModel::kSettingsGroup);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isHidden()) << "the settings group stays hidden";
    EXPECT_EQ(settings->geometry(), page.ToPixels(377, 44, 217, 85));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.title(), u"Production (this bench)"_s);

    auto expectFits = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(panel.geometry(), settings->geometry());
        // Its contents have room: nothing squeezed, nothing outside, nothing on another.
        const QSize needed = panel.layout()->minimumSize();
        EXPECT_LE(needed.width(), panel.width());
        EXPECT_LE(needed.height(), panel.height());
        const QWidget* numbers = panel.findChild<QLabel*>(u"runPassed"_s)->parentWidget();
        const QWidget* button = panel.ExportButton();
        EXPECT_TRUE(Inside(*numbers, panel));
        EXPECT_TRUE(Inside(*button, panel));
        EXPECT_FALSE(numbers->geometry().intersects(button->geometry()));
        for (const QLabel* label : numbers->findChildren<QLabel*>()) {
            EXPECT_TRUE(Inside(*label, *numbers)) << label->text().toStdString();
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
        EXPECT_GE(button->width(), button->sizeHint().width());
        // Between "Topology in Use" and "Program Status Update".
        for (const int id : {ProgrammerPageModel::kTopologyFileBox,
                             ProgrammerPageModel::kStatusLabel, ProgrammerPageModel::kStatusBox}) {
            EXPECT_FALSE(panel.geometry().intersects(page.Control(id)->geometry())) << id;
        }
        EXPECT_FALSE(panel.geometry().intersects(page.TreeFrame()));
        EXPECT_TRUE(Inside(panel, page));
    };
    expectFits("template size");

    const QRect natural = panel.geometry();
    const QSize growth(240, 150);
    bench.WithoutBoardView(); // the page takes all of the room
    bench.window->resize(bench.window->size() + growth);
    QApplication::processEvents();
    ASSERT_EQ(page.size(), page.minimumSize() + growth);
    // The column beside the tree takes half of the width, and the panel widens with it.
    const int column = growth.width() / 2;
    EXPECT_EQ(panel.geometry(),
              natural.translated(growth.width() - column, 0).adjusted(0, 0, column, 0));
    expectFits("grown");

    // In line mode a third column counts the whole line; it has room too, at either size.
    ProductionCounters line;
    line.run = {12, 1, 13};
    line.today = {345, 12, 357};
    line.recordName = u"bench@db.line:5432/line"_s;
    line.lineToday = OutcomeCounts{12345, 678, 13023};
    panel.ShowCounters(line);
    QApplication::processEvents();
    ASSERT_TRUE(panel.findChild<QLabel*>(u"lineTodayPassed"_s)->isVisible());
    expectFits("line mode, grown");
    bench.window->resize(bench.window->size() - growth);
    QApplication::processEvents();
    expectFits("line mode, template size");
}

TEST(CountersPanel, CountsTheBoardsOfTheRunAndOfTheDayAsTheirResultsArrive) {
    const QString tcf = UsePassingAndFailingHub(1500);
    ASSERT_FALSE(tcf.isEmpty());
    const QString none = QString(QChar(0x2013));
    {
        WindowBench bench;
        OpenOnExecutionPage(bench, tcf);
        // A fresh record: nothing counted yet; the tooltip names the record's file.
        EXPECT_TRUE(Panel(bench).Shown().available);
        EXPECT_EQ(Shown(bench, u"run"_s), QStringList({u"0"_s, u"0"_s, none, u"0"_s}));
        EXPECT_EQ(Shown(bench, u"today"_s), QStringList({u"0"_s, u"0"_s, none, u"0"_s}));
        EXPECT_TRUE(Panel(bench).toolTip().endsWith(u"production-record.sqlite"_s))
            << Panel(bench).toolTip().toStdString();
        EXPECT_TRUE(Panel(bench).ExportButton()->isEnabled());

        // H1 has passed with KDX0001 while H2 is still being written.
        Start(bench);
        const auto& status = bench.programmer().Model().Status();
        ASSERT_TRUE(PumpUntil(
            [&] { return status.Text().contains(u"Status of H1 : Programmed and Verified"_s); }));
        ASSERT_FALSE(status.Text().contains(u"Status of H2 : Failed"_s));
        // The counters follow once the record has the row.
        PumpUntil([&] { return Shown(bench, u"run"_s).front() == u"1"_s; }, 5000);
        EXPECT_EQ(Shown(bench, u"run"_s), QStringList({u"1"_s, u"0"_s, u"100.0%"_s, u"1"_s}));
        EXPECT_EQ(Shown(bench, u"today"_s), QStringList({u"1"_s, u"0"_s, u"100.0%"_s, u"1"_s}));

        // H2 failed after its block was written: its number SEC0001 may be on it, so it is
        // quarantined and counts as used.
        ASSERT_TRUE(RunEnds(bench));
        EXPECT_EQ(Shown(bench, u"run"_s), QStringList({u"1"_s, u"1"_s, u"50.0%"_s, u"2"_s}));
        EXPECT_EQ(Shown(bench, u"today"_s), QStringList({u"1"_s, u"1"_s, u"50.0%"_s, u"2"_s}));

        // A second run: H1 gets KDX0002, H2 fails with SEC0002. The run's column starts again,
        // the day's adds up.
        Start(bench);
        ASSERT_TRUE(RunEnds(bench));
        EXPECT_EQ(Shown(bench, u"run"_s), QStringList({u"1"_s, u"1"_s, u"50.0%"_s, u"2"_s}));
        EXPECT_EQ(Shown(bench, u"today"_s), QStringList({u"2"_s, u"2"_s, u"50.0%"_s, u"4"_s}));
    }
    // The next start shows the day so far; no run yet.
    WindowBench again;
    ASSERT_TRUE(PumpUntil([&] { return again.sheet().Counters().has_value(); }, 10000));
    EXPECT_EQ(Shown(again, u"run"_s), QStringList({u"0"_s, u"0"_s, none, u"0"_s}));
    EXPECT_EQ(Shown(again, u"today"_s), QStringList({u"2"_s, u"2"_s, u"50.0%"_s, u"4"_s}));
}

TEST(CountersPanel, SaysSoWhenThereIsNoRecordAndStartWaitsForIt) {
    // The record's folder would have to be inside a regular file.
    QFile blocker(QDir::current().absoluteFilePath(u"not-a-folder"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(settingsstore::WriteText(settingsstore::kProductionRecordKey,
                                         blocker.fileName() + u"/record.sqlite"_s));
    const QString tcf = UsePassingAndFailingHub(5);
    ASSERT_FALSE(tcf.isEmpty());

    WindowBench bench;
    OpenOnExecutionPage(bench, tcf);
    CountersPanel& panel = Panel(bench);
    const auto* noRecord = panel.findChild<QLabel*>(u"noRecord"_s);
    const QWidget* numbers = panel.findChild<QLabel*>(u"runPassed"_s)->parentWidget();
    auto expectNoRecord = [&] {
        EXPECT_FALSE(panel.Shown().available);
        EXPECT_TRUE(noRecord->isVisible());
        EXPECT_EQ(noRecord->text(), u"No production record available"_s);
        EXPECT_FALSE(numbers->isVisible());
        EXPECT_FALSE(panel.ExportButton()->isEnabled());
        EXPECT_TRUE(panel.toolTip().isEmpty());
        // The text has room beside the button.
        EXPECT_TRUE(Inside(*noRecord, panel));
        EXPECT_GE(noRecord->height(), noRecord->heightForWidth(noRecord->width()));
        EXPECT_FALSE(noRecord->geometry().intersects(panel.ExportButton()->geometry()));
    };
    expectNoRecord();

    // No board is programmed unrecorded: START says why and nothing starts.
    OperatorDialogs::ResetTestHook();
    QTest::mouseClick(
        bench.programmer().ControlAs<QAbstractButton>(ProgrammerPageModel::kStartButton),
        Qt::LeftButton);
    ASSERT_EQ(OperatorDialogs::Messages().size(), 1U);
    EXPECT_TRUE(OperatorDialogs::Messages()[0].text.startsWith(
        u"The production record cannot be written"_s))
        << OperatorDialogs::Messages()[0].text.toStdString();
    EXPECT_FALSE(bench.sheet().GetProgrammerStatus());
    EXPECT_TRUE(testsupport::ReadProgrammingRecord().empty());
    expectNoRecord();
}

// The export of today's record after a run, as the operator goes through it.
class RecordExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString tcf = UsePassingAndFailingHub(5);
        ASSERT_FALSE(tcf.isEmpty());
        bench = std::make_unique<WindowBench>();
        OpenOnExecutionPage(*bench, tcf);
        Start(*bench);
        ASSERT_TRUE(RunEnds(*bench));
        OperatorDialogs::ResetTestHook();
    }

    void ClickExport() const { QTest::mouseClick(Panel(*bench).ExportButton(), Qt::LeftButton); }
    // An export that goes ahead: the record is read away from the event thread, the page says
    // how it went once it has.
    void ClickExportAndWait() const {
        const QString before = StatusText();
        const std::size_t boxes = OperatorDialogs::Messages().size();
        ClickExport();
        ASSERT_TRUE(PumpUntil(
            [&] { return StatusText() != before || OperatorDialogs::Messages().size() != boxes; },
            30000));
    }
    QString StatusText() const { return bench->programmer().Model().Status().Text(); }

    std::unique_ptr<WindowBench> bench;
};

TEST_F(RecordExportTest, WritesTheChosenDaysToTheChosenFileAndSaysHowManyAttempts) {
    const QDate today = QDate::currentDate();
    const QString path = QDir::current().absoluteFilePath(u"today.csv"_s);
    OperatorDialogs::SetNextFile(path);
    ClickExportAndWait(); // the days offered: today

    ASSERT_EQ(OperatorDialogs::DateRangeRequests().size(), 1U);
    EXPECT_EQ(OperatorDialogs::DateRangeRequests()[0], (recordexport::DayRange{today, today}));
    ASSERT_EQ(OperatorDialogs::FileRequests().size(), 1U);
    const FileDialogRequest& request = OperatorDialogs::FileRequests()[0];
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.title, u"Export Production Record"_s);
    EXPECT_EQ(request.defaultName,
              u"production-record-%1.csv"_s.arg(today.toString(u"yyyy-MM-dd"_s)));
    EXPECT_EQ(request.directory, QDir::currentPath()) << "the topology file's folder";
    EXPECT_TRUE(OperatorDialogs::Messages().empty());

    // The file holds the record's rows of today, the passing and the failing attempt.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    const std::vector<RecordRow> rows = RecordRows();
    EXPECT_EQ(csv, recordcsv::ToCsv(rows));
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_EQ(lines.size(), 4) << csv.toStdString(); // header, two attempts, end
    const QStringList columns = recordcsv::ColumnNames();
    auto field = [&](int line, const char* column) {
        return QString::fromUtf8(lines[line].trimmed())
            .split(u',')
            .value(columns.indexOf(QString::fromLatin1(column)));
    };
    EXPECT_EQ(QString::fromUtf8(lines[0].trimmed()), columns.join(u','));
    QStringList seen;
    for (int line = 1; line <= 2; ++line) {
        seen.push_back(field(line, "position") + u' ' + field(line, "serial") + u' ' +
                       field(line, "outcome"));
    }
    seen.sort();
    EXPECT_EQ(seen, QStringList({u"1-1-1 KDX0001 passed"_s, u"1-1-2 SEC0001 failed"_s}));
    EXPECT_TRUE(StatusText().endsWith(
        u"Exported 2 attempt(s) (%1) to %2\r\n"_s.arg(today.toString(u"yyyy-MM-dd"_s), path)))
        << StatusText().toStdString();

    // Yesterday had no attempts: a file with the header only.
    const QDate yesterday = today.addDays(-1);
    OperatorDialogs::SetNextDateRange(recordexport::DayRange{yesterday, yesterday});
    OperatorDialogs::SetNextFile(path);
    ClickExportAndWait();
    ASSERT_TRUE(file.seek(0));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), recordcsv::Line(columns) + "\r\n");
    EXPECT_TRUE(StatusText().endsWith(
        u"Exported 0 attempt(s) (%1) to %2\r\n"_s.arg(yesterday.toString(u"yyyy-MM-dd"_s), path)));
}

TEST_F(RecordExportTest, CancelWritesNothingAndAFailureIsShownWithItsReason) {
    const QString path = QDir::current().absoluteFilePath(u"cancelled.csv"_s);
    const QString statusBefore = StatusText();
    // Cancel in the date range dialog: no file dialog.
    OperatorDialogs::SetNextDateRange(std::nullopt);
    OperatorDialogs::SetNextFile(path);
    ClickExport();
    EXPECT_TRUE(OperatorDialogs::FileRequests().empty());
    OperatorDialogs::ResetTestHook();
    // Cancel in the file dialog.
    ClickExport();
    EXPECT_EQ(OperatorDialogs::FileRequests().size(), 1U);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(StatusText(), statusBefore);
    EXPECT_TRUE(OperatorDialogs::Messages().empty());

    // A folder that does not exist: the box names the file and the reason.
    const QString missing = QDir::current().absoluteFilePath(u"missing/record.csv"_s);
    OperatorDialogs::SetNextFile(missing);
    ClickExportAndWait();
    ASSERT_EQ(OperatorDialogs::Messages().size(), 1U);
    const MessageRequest& box = OperatorDialogs::Messages()[0];
    EXPECT_EQ(box.caption, u"Export Record"_s);
    EXPECT_EQ(box.icon, MessageIcon::Warning);
    EXPECT_TRUE(box.text.startsWith(
        u"The production record could not be exported: Cannot write "_s + missing))
        << box.text.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(StatusText(), statusBefore);
}

TEST(DateRangeDialog, OffersTheDaysAndRefusesALastDayBeforeTheFirst) {
    uitest::EnsureApplication();
    const QDate day(2024, 5, 7);
    DateRangeDialog dialog({day, day});
    EXPECT_EQ(dialog.windowTitle(), u"Export Record"_s);
    EXPECT_EQ(dialog.FirstDayEdit()->text(), u"2024-05-07"_s);
    EXPECT_TRUE(dialog.FirstDayEdit()->calendarPopup());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    dialog.FirstDayEdit()->setDate(day.addDays(1));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.LastDayEdit()->setDate(day.addDays(30));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.Range(), (recordexport::DayRange{day.addDays(1), day.addDays(30)}));
}

} // namespace
