// Serial numbers through whole runs: the hand-out, the write-back of the counters at the end
// of a run, exhausted schemes, UUID serials, and what happens when a counter cannot be saved.
#include "run_fixture.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Uses the default recording window.
class SerialRunTest : public EngineRunTest {};

// Turns the topology file in use into a folder of the same name: every write to it fails.
bool BlockTopologyFile(const QString& path) {
    // Fails if either step fails; once a folder stands at the path, every later write to the
    // topology file fails.
    return QFile::remove(path) && QDir().mkdir(path);
}

TEST_F(SerialRunTest, DecimalSchemeRunsToDoneAndThenReportsMaxReached) {
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    SimBenchJson bench;
    bench.Add(SimBoard{});
    TopologyNode hub =
        TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, kMemorySpiPartialCfg, cfg, true, true);
    // Decimal scheme with prefix KDX from 0001 to 0003, current 0001: three numbers, then DONE.
    hub.Scheme(false, u"KDX"_s, u"0001"_s, u"0003"_s, u"0001"_s);
    ASSERT_TRUE(StartOn(bench, {TopologyNode::Controller(u"1-1"_s), hub}));
    ASSERT_TRUE(S().ChooseOption(true));
    // Kept to compare the file byte for byte after the run.
    const QByteArray original = ReadBytes(tcf);

    std::size_t mark = S().Mark();
    ASSERT_TRUE(S().RunToEnd());
    // Exact log of a one-board run: the number is logged during preparation, before programming
    // starts.
    EXPECT_EQ(
        S().LinesSince(mark),
        QStringList({u"1-1-1 : Current Serial Number : KDX0001"_s, u"Started programming"_s,
                     u"Started Programming"_s, u"Status of H1 changed to Programming"_s,
                     u"Status of H1 : Programming and Verifying"_s, u"Status of H1 : Verifying"_s,
                     u"Status of H1 : Programmed and Verified Successfully"_s,
                     u"Finish Programming"_s}));
    EXPECT_EQ(Sheet().LastRun().endResult, 0);
    EXPECT_GE(W().startButtonShown, 1);
    // Only the counter changed in the file.
    QByteArray expected = original;
    // The counter is saved as the next number, 0002, and nothing else in the file changes.
    expected.replace("SERCURRENT=0001", "SERCURRENT=0002");
    EXPECT_EQ(ReadBytes(tcf), expected);

    // Two more runs use up 0002 and 0003.
    for (const QString& next : {u"KDX0002"_s, u"KDX0003"_s}) {
        mark = S().Mark();
        ASSERT_TRUE(S().RunToEnd());
        EXPECT_TRUE(S().LinesSince(mark).contains(u"1-1-1 : Current Serial Number : "_s + next));
        EXPECT_EQ(Sheet().LastRun().endResult, 0);
    }
    // After the last number has gone, the counter reads DONE both in the file and in the node in
    // memory.
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"DONE"_s);
    EXPECT_EQ(NodeCurrent(u"1-1-1"_s), u"DONE"_s);
    EXPECT_TRUE(W().messages.empty()) << W().MessageTexts().join(u'|').toStdString();

    mark = S().Mark();
    // A fourth START fails in preparation with max reached, before programming starts, and leaves
    // DONE in place.
    EXPECT_FALSE(S().StartAndWait());
    EXPECT_EQ(W().MessageTexts(),
              QStringList({u"1-1-1 : Error Serial Generation : Max serial number reached"_s}));
    EXPECT_FALSE(S().LinesSince(mark).contains(u"Started programming"_s));
    EXPECT_FALSE(Sheet().GetProgrammerStatus());
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"DONE"_s);

    // Exactly the three numbers, each accepted once.
    EXPECT_EQ(AcceptedSerials(ReadProgrammingRecord()),
              QStringList({u"KDX0001"_s, u"KDX0002"_s, u"KDX0003"_s}));
}

TEST_F(SerialRunTest, HexSchemeCarriesIntoTheNextDigit) {
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    SimBenchJson bench;
    bench.Add(SimBoard{});
    TopologyNode hub = TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, kMemoryOtp, cfg, true, false);
    // Hex scheme from 00FE to 0100: 00FE, then 00FF, then the carry gives 0100, after which the
    // counter becomes DONE.
    hub.Scheme(true, u"HX"_s, u"00FE"_s, u"0100"_s, u"00FE"_s);
    ASSERT_TRUE(StartOn(bench.Set(u"otpWrites"_s, 10), {TopologyNode::Controller(u"1-1"_s), hub}));
    ASSERT_TRUE(S().ChooseOption(true));

    QStringList fileValues;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(S().RunToEnd());
        fileValues.push_back(FileCurrent(u"1-1-1"_s));
    }
    // Each value is the counter saved after a run: the next number to hand out, and DONE once 0100
    // was used.
    EXPECT_EQ(fileValues, QStringList({u"00FF"_s, u"0100"_s, u"DONE"_s}));
    EXPECT_EQ(AcceptedSerials(ReadProgrammingRecord()),
              QStringList({u"HX00FE"_s, u"HX00FF"_s, u"HX0100"_s}));
}

TEST_F(SerialRunTest, CopyUuidSendsTheLastFiveUuidBytesInLowerCaseHex) {
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    SimBoard board;
    // The uuid has 32 hex digits; its last ten are 01AB00FF10, which must come out as 01ab00ff10.
    board.uuid = u"00112233445566778899AA01AB00FF10"_s;
    SimBenchJson bench;
    bench.Add(board);
    TopologyNode hub =
        TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, kMemorySpiPartialCfg, cfg, true, true);
    // The serial is taken from the uuid, in place of a counter scheme.
    hub.CopyUuid();
    ASSERT_TRUE(StartOn(bench, {TopologyNode::Controller(u"1-1"_s), hub}));
    ASSERT_TRUE(S().ChooseOption(true));

    ASSERT_TRUE(S().RunToEnd());
    EXPECT_EQ(S().LinesWith(u"Current Serial Number"_s),
              QStringList({u"1-1-1 : Current Serial Number : 01ab00ff10"_s}));
    const auto record = ReadProgrammingRecord();
    ASSERT_EQ(record.size(), 1U);
    EXPECT_EQ(record[0].serial, u"01ab00ff10"_s);
    EXPECT_EQ(record[0].finalStatus, 7);
    // A UUID serial keeps no counter.
    EXPECT_TRUE(FileCurrent(u"1-1-1"_s).isEmpty());
}

TEST_F(SerialRunTest, CounterThatCannotBeSavedAtTheEndIsReported) {
    ASSERT_TRUE(StartOnOneSchemeHub());
    ASSERT_TRUE(S().ChooseOption(true));

    ASSERT_TRUE(S().StartAndWait());
    // The hand-out was saved; the write at the end of the run is the one that fails.
    ASSERT_TRUE(BlockTopologyFile(tcf));
    // Lets the run finish and try to save the counters.
    ASSERT_TRUE(S().WaitForEnd());
    const QStringList lines = S().LinesWith(u"Serial counters not saved: "_s);
    ASSERT_EQ(lines.size(), 1) << S().LinesSince(0).join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"Serial counters not saved: "_s));
    // The node in memory still moved on to 0002 though the file could not be written.
    EXPECT_EQ(NodeCurrent(u"1-1-1"_s), u"0002"_s);
}

TEST_F(SerialRunTest, HandOutThatCannotBeSavedLeavesTheHubUnprepared) {
    ASSERT_TRUE(StartOnOneSchemeHub());
    ASSERT_TRUE(S().ChooseOption(true));
    // Blocked before START, so the first save, that of the hand-out, already fails.
    ASSERT_TRUE(BlockTopologyFile(tcf));

    const std::size_t mark = S().Mark();
    EXPECT_FALSE(S().StartAndWait());
    const QStringList lines = S().LinesSince(mark);
    EXPECT_EQ(S().LinesWith(u"1-1-1 : Serial number not handed out: "_s, mark).size(), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(u"Started programming"_s));
    EXPECT_FALSE(Sheet().LastRun().started);
    EXPECT_EQ(Sheet().LastRun().preparationFailures, 1);
    // A hand-out that could not be saved does not move the node's counter on.
    EXPECT_EQ(NodeCurrent(u"1-1-1"_s), u"0001"_s);
    // Lets queued events run, so a late write to the record would show up.
    PumpFor(100);
    EXPECT_TRUE(ReadProgrammingRecord().empty());
}

TEST_F(SerialRunTest, PreparationFailureStopsAtTheFailingHubAndGivesBackEarlierNumbers) {
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    SimBenchJson bench;
    for (int position = 1; position <= 3; ++position) {
        SimBoard board;
        board.position = position;
        bench.Add(board);
    }
    // H2's scheme is DONE, so preparation fails there; H3 comes after it.
    ASSERT_TRUE(
        StartOn(bench, {TopologyNode::Controller(u"1-1"_s), SchemeHub(u"1-1-1"_s, u"H1"_s, cfg),
                        SchemeHub(u"1-1-2"_s, u"H2"_s, cfg, u"DONE"_s, u"KDY"_s),
                        SchemeHub(u"1-1-3"_s, u"H3"_s, cfg, u"0001"_s, u"KDZ"_s)}));
    ASSERT_TRUE(S().ChooseOption(true));

    const std::size_t mark = S().Mark();
    EXPECT_FALSE(S().StartAndWait());
    // Only H1's number is logged: preparation stops at H2 and never reaches H3.
    EXPECT_EQ(S().LinesWith(u"Current Serial Number"_s, mark),
              QStringList({u"1-1-1 : Current Serial Number : KDX0001"_s}));
    EXPECT_EQ(W().MessageTexts(),
              QStringList({u"1-1-2 : Error Serial Generation : Max serial number reached"_s}));
    EXPECT_FALSE(S().LinesSince(mark).contains(u"Started programming"_s));
    EXPECT_FALSE(Sheet().GetProgrammerStatus());
    EXPECT_FALSE(Sheet().LastRun().started);
    // The number handed to the first hub is back, in the node and in the file.
    EXPECT_EQ(NodeCurrent(u"1-1-1"_s), u"0001"_s);
    // The number handed to H1 is given back to the file as well.
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"0001"_s);
    // H3 was never reached, so its counter is untouched.
    EXPECT_EQ(FileCurrent(u"1-1-3"_s), u"0001"_s);
    // The failed preparation leaves no attempt open in the ledger.
    EXPECT_EQ(Sheet().Ledger().OpenAttempts(), 0);
    PumpFor(100);
    EXPECT_TRUE(ReadProgrammingRecord().empty());
}

TEST_F(SerialRunTest, ConfigurationFileThatGivesNoBlockFailsThePreparationAndReturnsTheSerial) {
    const QString garbage = QDir::current().absoluteFilePath(u"garbage.cfg"_s);
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Values that are not numbers, so the parser gives no block for this file.
        file.write("[hub]\nvid = not a number\nports = many\n");
    }
    SimBenchJson bench;
    SimBoard second;
    second.position = 2;
    bench.Add(SimBoard{}).Add(second);
    // Never created: the second hub's configuration file cannot be read.
    const QString missing = QDir::current().absoluteFilePath(u"missing.cfg"_s);
    ASSERT_TRUE(
        StartOn(bench, {TopologyNode::Controller(u"1-1"_s), SchemeHub(u"1-1-1"_s, u"H1"_s, garbage),
                        SchemeHub(u"1-1-2"_s, u"H2"_s, missing, u"0001"_s, u"KDY"_s)}));
    ASSERT_TRUE(S().ChooseOption(true));

    // Two passes: 1-1-1 fails on the unparsable file; after it is taken out of programming, the
    // next START reaches 1-1-2 and fails on the missing file.
    for (const QString& node : {u"1-1-1"_s, u"1-1-2"_s}) {
        SCOPED_TRACE(node.toStdString());
        const std::size_t mark = S().Mark();
        EXPECT_FALSE(S().StartAndWait());
        // Each node's scheme has its own prefix, so the expected serial line differs per pass.
        const QString prefix = node == u"1-1-1"_s ? u"KDX"_s : u"KDY"_s;
        QStringList expected{node + u" : Current Serial Number : "_s + prefix + u"0001"_s,
                             node + u" : Error setting configuration block"_s};
        if (node == u"1-1-2"_s) { // a file that cannot be read is named, with the reason
            expected << node + u" : Cannot read "_s + missing + u": No such file or directory"_s;
        }
        EXPECT_EQ(S().LinesSince(mark), expected);
        // The number handed out during the failed preparation is given back, so the file still
        // reads 0001.
        EXPECT_EQ(FileCurrent(node), u"0001"_s);
        EXPECT_FALSE(Sheet().GetProgrammerStatus());
        // The next START stops at the next hub: this one no longer programs.
        const int index = CTCFData::Instance().GetTcfItem(node);
        ASSERT_GE(index, 0);
        // Changes the node's memory type in the loaded topology and enumerates the devices again
        // so the next START sees the change.
        CTCFData::Instance().SetMemoryType(index, 4);
        Sheet().EnumUSB();
    }
}

} // namespace
} // namespace testsupport
