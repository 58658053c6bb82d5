// The board view's tiles without a screen: what a position's tile says through a board's life
// (waiting, programmed, reported twice, swapped, failed, taken out), boards that do not belong,
// and the tiles the sheet keeps for a real run of the example topology.
#include "pages/board_view_model.h"
#include "pages/tree_colors.h"
#include "tests/support/qt_print.h"
#include "tests/support/sheet_fixture.h"
#include "tests/support/sim_bench.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

const QTime kNow(10, 42, 13);

class BoardTiles : public ::testing::Test {
protected:
    void SetUp() override {
        model.SetClock([] { return kNow; });
    }
    void Place(const QString& board, int status = 0) {
        model.SetPositions({{u"1-1-1"_s, u"Socket"_s, board, board.isEmpty() ? -1 : status},
                            {u"1-1-2"_s, u"Spare"_s, QString(), -1}});
    }
    const BoardTile& Socket() const { return *model.Tile(u"1-1-1"_s); }
    BoardTileLook Look() const { return LookOfTile(Socket()); }

    BoardViewModel model;
};

TEST_F(BoardTiles, ATileFollowsItsBoardsThroughAShift) {
    Place(u"Fennel \u202600000001"_s);
    EXPECT_EQ(model.Tiles().size(), 2u);
    EXPECT_EQ(LookOfTile(*model.Tile(u"1-1-2"_s)).word, u"no board"_s);
    EXPECT_EQ(BoardLine(Socket()), u"board Fennel \u202600000001"_s);
    EXPECT_EQ(Look().word, u"unprogrammed"_s);
    EXPECT_EQ(ResultLine(Socket()), u"no result yet"_s);

    // The sheet waits for the board's number, hands it out, and the library programs it.
    model.SetWaiting(u"1-1-1"_s, true);
    EXPECT_EQ(Look().word, u"waiting for serial number"_s);
    EXPECT_EQ(Look().state, BoardState::Waiting);
    model.OnSerial(u"1-1-1"_s, u"KDX0001"_s);
    EXPECT_EQ(Look().state, BoardState::Unprogrammed);
    struct Step {
        int status;
        const char* word;
        Rgb color;
    };
    for (const Step& step : {Step{2, "programming", {255, 140, 0}},
                             Step{9, "verifying", {255, 140, 0}}, Step{7, "passed", {0, 224, 0}}}) {
        model.OnHubStatus(u"1-1-1"_s, step.status);
        EXPECT_EQ(Look().word, QString::fromLatin1(step.word));
        EXPECT_EQ(Look().color, step.color) << step.word;
        EXPECT_FALSE(Look().marker.isEmpty()) << "never the colour alone";
    }
    // A final status the library reports twice counts once.
    model.OnHubStatus(u"1-1-1"_s, 7);
    EXPECT_EQ(ResultLine(Socket()),
              u"Programmed and Verified Successfully at 10:42:13, serial KDX0001"_s);
    EXPECT_EQ(CountsLine(Socket()), u"passed 1 \u00b7 failed 0"_s);
    EXPECT_TRUE(model.Alarms().isEmpty());

    // The next board: the last result and the counts stay with the position.
    Place(u"Fennel \u202600000002"_s);
    EXPECT_EQ(Look().word, u"unprogrammed"_s);
    EXPECT_TRUE(Socket().serial.isEmpty());
    EXPECT_EQ(Socket().last->serial, u"KDX0001"_s);
    model.OnSerial(u"1-1-1"_s, u"KDX0002"_s);
    model.OnHubStatus(u"1-1-1"_s, 2);
    model.OnHubStatus(u"1-1-1"_s, 8);
    EXPECT_EQ(Look().state, BoardState::Failed);
    EXPECT_EQ(Look().word, u"failed"_s);
    EXPECT_TRUE(Look().alarm);
    EXPECT_EQ(model.Alarms(), QStringList({u"1-1-1"_s}));
    EXPECT_EQ(TileAlarmLine(Socket()),
              u"1-1-1 Socket: failed: Failed Program Verify at 10:42:13"_s);
    EXPECT_EQ(CountsLine(Socket()), u"passed 1 \u00b7 failed 1"_s);

    // Taking the failed board out ends the alarm; the position keeps what happened.
    Place(QString());
    EXPECT_EQ(Look().state, BoardState::NoBoard);
    EXPECT_TRUE(model.Alarms().isEmpty());
    EXPECT_EQ(CountsLine(Socket()), u"passed 1 \u00b7 failed 1"_s);
    EXPECT_EQ(Socket().last->status, 8);
    EXPECT_TRUE(TileDescription(Socket()).contains(u"Failed Program Verify"_s));
}

TEST_F(BoardTiles, ABoardThatDoesNotBelongIsAnAlarmUntilItIsTakenOut) {
    Place(u"1234-5678 \u2026000000AA"_s);
    std::vector<int> changed;
    QObject::connect(&model, &BoardViewModel::TileChanged,
                     [&changed](int index) { changed.push_back(index); });
    model.OnRefused(u"1-1-1"_s, u"1-1-1 : 1234-5678 (...) is not a part of the Fennel family"_s);
    model.OnRefused(u"9-9"_s, u"a position without a tile"_s);
    EXPECT_EQ(changed, std::vector<int>({0})) << "the one tile, the unknown position ignored";
    EXPECT_EQ(Look().word, u"wrong device"_s);
    EXPECT_TRUE(Look().alarm);
    EXPECT_EQ(TileAlarmLine(Socket()),
              u"1-1-1 : 1234-5678 (...) is not a part of the Fennel family"_s);
    Place(u"Fennel \u202600000003"_s);
    EXPECT_FALSE(Look().alarm);
    EXPECT_EQ(Look().word, u"unprogrammed"_s);
}

TEST(BoardOrder, TopologyStringsSortAsTheTreeShowsThem) {
    EXPECT_TRUE(TopologyBefore(u"1-2"_s, u"1-10"_s));
    EXPECT_TRUE(TopologyBefore(u"1-1-2"_s, u"1-2"_s));
    EXPECT_TRUE(TopologyBefore(u"1-1"_s, u"1-1-1"_s));
    EXPECT_FALSE(TopologyBefore(u"1-1-1"_s, u"1-1-1"_s));
}

// The sheet feeds the tiles: the positions the example topology gives an operation, and what
// a run of it did at each.
TEST(BoardTilesOfARun, TheExampleRunLeavesEveryOperationPositionPassedWithItsSerial) {
    testsupport::SheetFixture f;
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(f.Load(testsupport::CopyExampleTopology()));
    BoardViewModel& boards = f.sheet->Boards();
    QStringList positions;
    for (const BoardTile& tile : boards.Tiles()) {
        positions.push_back(tile.position);
        EXPECT_FALSE(tile.board.isEmpty()) << tile.position.toStdString();
    }
    EXPECT_EQ(positions, QStringList({u"1-1-1"_s, u"1-1-1-2"_s, u"1-1-2"_s, u"1-2-1"_s, u"1-2-3"_s,
                                      u"1-2-3-1"_s, u"1-2-3-2"_s, u"1-2-4"_s}));
    EXPECT_EQ(boards.Tile(u"1-2-4"_s)->label, u"UUID board"_s);

    ASSERT_TRUE(f.ChooseOption(true));
    ASSERT_TRUE(f.RunToEnd());
    for (const BoardTile& tile : boards.Tiles()) {
        EXPECT_EQ(LookOfTile(tile).word, u"passed"_s) << tile.position.toStdString();
        EXPECT_EQ(tile.passed, 1) << tile.position.toStdString();
        EXPECT_EQ(tile.failed, 0) << tile.position.toStdString();
    }
    EXPECT_EQ(boards.Tile(u"1-1-2"_s)->last->serial, u"KDX0001"_s);
    EXPECT_EQ(boards.Tile(u"1-2-4"_s)->last->serial, u"7510020601"_s);
    EXPECT_TRUE(boards.Tile(u"1-1-1"_s)->last->serial.isEmpty()) << "an image takes none";
}

} // namespace
