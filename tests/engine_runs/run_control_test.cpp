// Starting and stopping runs: START while one runs, a topology with nothing to do, a missing
// parser library.
#include "run_fixture.h"

#include "app/device_event.h"
#include "tests/support/event_blocks.h"
#include "tests/support/pumping_window.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Uses the default recording window.
class RunControlTest : public EngineRunTest {};

// Collects the trimmed lines of the tool's trace log in the working folder that contain `part`; a
// log that cannot be opened gives an empty list, so callers then fail on the count instead of
// here.
QStringList TraceLinesWith(const QString& part) {
    QFile log(QDir::current().absoluteFilePath(u"TessaroKDXToolLog.txt"_s));
    QStringList lines;
    if (!log.open(QIODevice::ReadOnly)) {
        return lines;
    }
    while (!log.atEnd()) {
        // trimmed() drops the line ending that readLine() keeps, so the endsWith checks below can
        // match.
        const QString line = QString::fromUtf8(log.readLine()).trimmed();
        if (line.contains(part)) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(RunControlTest, StartWhileRunningIsRefusedAndPreparesNothing) {
    ASSERT_TRUE(StartOnOneSchemeHub());
    ASSERT_TRUE(S().ChooseOption(false));
    ASSERT_TRUE(S().StartAndWait());
    ASSERT_TRUE(Sheet().GetProgrammerStatus());

    const std::size_t mark = S().Mark();
    // A second START while a run goes on must fail.
    EXPECT_FALSE(Sheet().StartProgramming());
    ASSERT_GE(S().LinesSince(mark).size(), 1);
    // The refusal is the first line logged after it.
    EXPECT_EQ(S().LinesSince(mark).front(), u"Programming could not be started"_s);
    EXPECT_TRUE(S().LinesWith(u"Current Serial Number"_s, mark).isEmpty());
    // Only the first START moved the counter on, from 0001 to 0002; the refused one handed out
    // nothing more.
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"0002"_s);

    // Leaving the execution page is refused while the run goes on.
    EXPECT_FALSE(Sheet().RequestActivePage(kConfigPage));
    EXPECT_EQ(W().messages.back().text, u"Stop Programming before modifying the configuration"_s);

    ASSERT_TRUE(PumpUntil([&] {
        return !S().LinesWith(u"Status of H1 : Programmed and Verified Successfully"_s).isEmpty();
    }));
    ASSERT_TRUE(S().StopAndWait());
    // A run whose board succeeded ends with 0, unlike the 1 of the run with nothing to do below.
    EXPECT_EQ(Sheet().LastRun().endResult, 0);
    EXPECT_GE(W().startButtonShown, 1);
    // Only one board was programmed, so only the first number is accepted.
    EXPECT_EQ(AcceptedSerials(ReadProgrammingRecord()), QStringList({u"KDX0001"_s}));
}

TEST_F(RunControlTest, TopologyWithoutOperationsStartsTheManagerWithNothingToDo) {
    SimBenchJson bench;
    SimBoard second;
    second.position = 2;
    bench.Add(SimBoard{}).Add(second);
    // Both hubs have kMemoryNone and no configuration file, so neither has anything to write,
    // whatever their last two flags are.
    ASSERT_TRUE(StartOn(
        bench, {TopologyNode::Controller(u"1-1"_s),
                TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, kMemoryNone, QString(), false, false),
                TopologyNode::Hub(u"1-1-2"_s, u"H2"_s, kMemoryNone, QString(), true, true)}));
    ASSERT_TRUE(S().ChooseOption(true));

    const std::size_t mark = S().Mark();
    ASSERT_TRUE(S().RunToEnd());
    // The run still starts and finishes, logs that no device is available and hands out no serial
    // number, since neither hub has a scheme.
    EXPECT_EQ(S().LinesSince(mark),
              QStringList({u"Started programming"_s, u"Started Programming"_s,
                           u"No device available for operation"_s, u"Finish Programming"_s}));
    EXPECT_EQ(Sheet().LastRun().endResult, 1);
    // An empty run opens no box.
    EXPECT_TRUE(W().messages.empty());
    EXPECT_GE(W().startButtonShown, 1);
    // The preparation is still entered and left once each, yet no configuration block is set.
    EXPECT_EQ(TraceLinesWith(u"Preparing Devices"_s).size(), 2);
    EXPECT_TRUE(
        TraceLinesWith(u"Preparing Devices"_s).front().endsWith(u"Begin : Preparing Devices"_s));
    EXPECT_TRUE(
        TraceLinesWith(u"Preparing Devices"_s).back().endsWith(u"End : Preparing Devices"_s));
    EXPECT_TRUE(TraceLinesWith(u"Setting Config Block"_s).isEmpty());
    EXPECT_TRUE(ReadProgrammingRecord().empty());
}

TEST_F(RunControlTest, MissingParserLibraryIsReportedAndNothingStarts) {
    // A library folder with the hub library only.
    const QString libs = QDir::current().absoluteFilePath(u"libs"_s);
    // mkpath also succeeds when the folder already exists.
    ASSERT_TRUE(QDir().mkpath(libs));
    // Only the hub library is linked into the folder, so the parser library cannot be found there.
    ASSERT_TRUE(QFile::link(QStringLiteral(TESSARO_BIN_DIR "/libTessaroKDXLib.so"),
                            libs + u"/libTessaroKDXLib.so"_s));
    // Points the tool at this folder; the variable stays set for the rest of the test process.
    qputenv("TESSARO_LIB_DIR", libs.toLocal8Bit());
    ASSERT_TRUE(StartOnOneSchemeHub());
    ASSERT_TRUE(S().ChooseOption(true));

    const std::size_t mark = S().Mark();
    EXPECT_FALSE(S().StartAndWait());
    EXPECT_EQ(W().MessageTexts(),
              QStringList({u"Failed Loading ConfigParser DLL in SetConfigBlock in CDeviceData"_s}));
    // Nothing is logged, not even a serial line, and the counter is unchanged: the failure comes
    // before any number is handed out.
    EXPECT_TRUE(S().LinesSince(mark).isEmpty());
    EXPECT_FALSE(Sheet().GetProgrammerStatus());
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"0001"_s);
}

using PumpingRunControlTest = EngineRunTestBase<PumpingWindow>;

// The preparation's serial-error box comes once the preparation is over and has given its
// serial numbers back. Its nested event loop then handles a board that left meanwhile, which
// builds the device records again: nothing of the preparation is used after that.
TEST_F(PumpingRunControlTest, PreparationMessageComesAfterThePreparationAndEventsFlowInside) {
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    SimBoard first;
    SimBoard second;
    // The second board sits at 1-1-2, whose scheme is already DONE, so its preparation fails with
    // max reached after 1-1-1 got its number.
    second.position = 2;
    SimBenchJson bench;
    bench.Add(first).Add(second);
    ASSERT_TRUE(
        StartOn(bench, {TopologyNode::Controller(u"1-1"_s), SchemeHub(u"1-1-1"_s, u"H1"_s, cfg),
                        SchemeHub(u"1-1-2"_s, u"H2"_s, cfg, u"DONE"_s, u"KDY"_s)}));
    ASSERT_TRUE(S().ChooseOption(true));

    QString counterWhenShown;
    // Runs when the box opens: it records the 1-1-1 counter at that moment and raises a notifier
    // for the second board's path; the box then stays open until "Device Removed" is logged after
    // it opened.
    W().whenOpened = [&](const PumpingWindow::OpenBox&) {
        counterWhenShown = FileCurrent(u"1-1-1"_s);
        DeviceStatusNotifier(MakeTextBlock(second.Path()), 3);
    };
    W().closeWhen = [&](const PumpingWindow::OpenBox& box) {
        return S().LinesSince(box.linesAtEntry).contains(u"Device Removed"_s);
    };
    const std::size_t mark = S().Mark();
    EXPECT_FALSE(S().StartAndWait());

    EXPECT_EQ(W().MessageTexts(),
              QStringList({u"1-1-2 : Error Serial Generation : Max serial number reached"_s}));
    // 0001 at the moment the box opened shows the number was given back before the box appeared.
    EXPECT_EQ(counterWhenShown, u"0001"_s) << "the number of 1-1-1 was given back first";
    EXPECT_EQ(S().LinesWith(u"Current Serial Number"_s, mark),
              QStringList({u"1-1-1 : Current Serial Number : KDX0001"_s}));
    ASSERT_EQ(W().boxes.size(), 1U);
    EXPECT_TRUE(W().LinesWhileOpen(0).contains(u"Device Removed"_s));
    EXPECT_FALSE(Sheet().GetProgrammerStatus());
    // One failure is counted: the hub whose scheme was exhausted.
    EXPECT_EQ(Sheet().LastRun().preparationFailures, 1);
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"0001"_s);
}

} // namespace
} // namespace testsupport
