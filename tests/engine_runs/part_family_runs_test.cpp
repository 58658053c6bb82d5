// A position's settings go only onto a device of its node's part family: a foreign hub (or a
// hub of the other family) at a configured position is neither given a serial number nor
// written, at START and when it arrives during an automated run, and the operator is told
// which position, device and family.
#include "run_fixture.h"

#include "pages/board_view_model.h"

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Fixture for the family refusals: one helper builds a hub whose vendor and product ids belong to
// no configured family, the other builds the exact line a run logs when it refuses such a hub.
class PartFamilyRunTest : public EngineRunTest {
protected:
    // Returns a board at `position` with ids 1234 and 5678; `board` is left to the caller and is 0
    // by default.
    static SimBoard Foreign(int position, int board = 0) {
        SimBoard hub;
        hub.position = position;
        hub.vid = u"1234"_s;
        hub.pid = u"5678"_s;
        hub.board = board;
        return hub;
    }
    // Puts the position, the board's instance id and the family name into the refusal line; the
    // fixed "1234-5678" must match the ids Foreign sets, so the two helpers change together.
    static QString Refusal(const SimBoard& board, const QString& position, const char* family) {
        return u"%1 : 1234-5678 (%2) is not a part of the %3 family; nothing was written to it"_s
            .arg(position, board.InstanceId(), QString::fromLatin1(family));
    }
};

TEST_F(PartFamilyRunTest, StartRefusesAForeignHubAtAConfiguredPositionAndWritesNothing) {
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    const SimBoard foreign = Foreign(2);
    SimBenchJson bench;
    bench.Add(SimBoard{}).Add(foreign);
    // Node 1-1-2 has its own prefix SEC, so any number handed to the foreign hub would show up as
    // SEC0001 in the log.
    TopologyNode second = SchemeHub(u"1-1-2"_s, u"H2"_s, cfg, u"0001"_s, u"SEC"_s);
    ASSERT_TRUE(StartOn(
        bench, {TopologyNode::Controller(u"1-1"_s), SchemeHub(u"1-1-1"_s, u"H1"_s, cfg), second}));
    ASSERT_TRUE(S().ChooseOption(true));

    // Lines logged from this mark on belong to this START only.
    const std::size_t mark = S().Mark();
    EXPECT_FALSE(Sheet().StartProgramming());
    EXPECT_EQ(S().LinesWith(u"1-1-2 :"_s, mark),
              QStringList({Refusal(foreign, u"1-1-2"_s, "Fennel")}));
    // SEC0001 would be the first number of the 1-1-2 scheme; its absence shows the foreign hub got
    // no number.
    EXPECT_TRUE(S().LinesWith(u"SEC0001"_s, mark).isEmpty()) << "no number for it";
    EXPECT_EQ(FileCurrent(u"1-1-2"_s), u"0001"_s);
    // The proper board at 1-1-1 is prepared and given KDX0001, but START fails, so that number is
    // handed back and the file reads 0001 again.
    EXPECT_EQ(FileCurrent(u"1-1-1"_s), u"0001"_s) << "the preparation's numbers go back";
    EXPECT_FALSE(Sheet().GetProgrammerStatus());
    EXPECT_TRUE(ReadProgrammingRecord().empty());
    // The refused position's tile shows the alarm look with the words "wrong device".
    const BoardTile* tile = Sheet().Boards().Tile(u"1-1-2"_s);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(LookOfTile(*tile).word, u"wrong device"_s);
    EXPECT_TRUE(LookOfTile(*tile).alarm);
}

TEST_F(PartFamilyRunTest, AHubOfTheOtherFamilyArrivingDuringARunIsNotPrepared) {
    const QString cfg = CopyExampleFile(u"fennel.cfg"_s);
    SimBoard first;
    SimBoard aster = SimBoard::Aster(0, 1);
    aster.board = 1;
    SimBoard last;
    last.board = 2;
    SimBenchJson bench;
    bench.Add(first);
    // Timeline in milliseconds: the first board leaves at 250, the other-family hub arrives at 300
    // and leaves at 650, and a second proper board arrives at 700, so two successes are expected
    // and the hub between them is refused.
    bench.RemoveAt(250, first).ArriveAt(300, aster).RemoveAt(650, aster).ArriveAt(700, last);
    ASSERT_TRUE(
        StartOn(bench, {TopologyNode::Controller(u"1-1"_s), SchemeHub(u"1-1-1"_s, u"H1"_s, cfg)}));
    ASSERT_TRUE(S().ChooseOption(false));

    ASSERT_TRUE(Sheet().StartProgramming());
    const QString success = u"Status of H1 : Programmed and Verified Successfully"_s;
    // Waits for both proper boards to be programmed; on timeout the whole log is printed.
    ASSERT_TRUE(PumpUntil([&] { return S().LinesWith(success).size() == 2; }))
        << S().LinesSince(0).join(u'\n').toStdString();
    ASSERT_TRUE(S().StopAndWait());

    EXPECT_EQ(S().LinesWith(u"is not a part of"_s),
              QStringList({u"1-1-1 : Aster (%1) is not a part of the Fennel family; nothing was "
                           u"written to it"_s.arg(aster.InstanceId())}));
    // Besides the refusal line, the hub's device path is reported once as a failed preparation.
    EXPECT_EQ(S().LinesWith(u"Error Preparing Device"_s),
              QStringList({aster.Path() + u" : Error Preparing Device"_s}));
    // Only two numbers were handed out: the refused hub used none, so the last board gets KDX0002
    // and not KDX0003.
    EXPECT_EQ(S().LinesWith(u"Current Serial Number"_s),
              QStringList({u"1-1-1 : Current Serial Number : KDX0001"_s,
                           u"1-1-1 : Current Serial Number : KDX0002"_s}));
    // The bench wrote the two Fennels and nothing into the Aster.
    const std::vector<ProgrammingRecordLine> written = ReadProgrammingRecord();
    // The record holds one line per written board, and the uuids in order show the refused hub was
    // skipped.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].uuid, first.Uuid());
    EXPECT_EQ(written[1].uuid, last.Uuid());
}

} // namespace
} // namespace testsupport
