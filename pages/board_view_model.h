// The board view's model: one tile per topology position that has an operation (a hub node
// with a memory type and programming or verifying chosen), in topology order. It follows the
// tree: every time the tree is built again the tiles learn which board sits at each position;
// the sheet tells it what happens to the boards (status reports, serial numbers handed out,
// boards refused, boards waiting for their serial number). A tile keeps its position's last
// result and its counts while boards come and go.
#pragma once

#include "pages/board_tile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <vector>

class CTCFData;
class TopologyTreeModel;

// A position as the tree shows it now.
struct BoardPosition {
    QString position;
    QString label;
    QString board;   // empty: no board there
    int status = -1; // the library's hub status for the board; -1: none
};

class BoardViewModel : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QTime()>;

    explicit BoardViewModel(QObject* parent = nullptr);

    // Takes the positions from `tree` and `store` whenever the tree is built again or the
    // other page comes to the front.
    void Follow(TopologyTreeModel& tree, const CTCFData& store);
    // The positions that have an operation now, each with the board at it. Positions that stay
    // keep their history; a tile whose board changed starts again for the new board.
    void SetPositions(const std::vector<BoardPosition>& positions);

    // What happens to the board at `position` (positions without a tile are ignored).
    void OnHubStatus(const QString& position, int status);
    void OnSerial(const QString& position, const QString& serial);
    void OnRefused(const QString& position, const QString& why);
    void SetWaiting(const QString& position, bool waiting);

    const std::vector<BoardTile>& Tiles() const { return tiles_; }
    const BoardTile* Tile(const QString& position) const;
    // The positions whose tiles raise an alarm, in tile order.
    QStringList Alarms() const;

    // Where result times come from (tests set a fixed clock).
    void SetClock(Clock clock) { clock_ = std::move(clock); }

Q_SIGNALS:
    // The tiles were made again (positions came or went, boards changed).
    void Changed();
    // Only tile `index` changed (a status, a serial, a refusal, waiting).
    void TileChanged(int index);

private:
    BoardTile* Find(const QString& position);
    void Told(const BoardTile& tile);
    void Resync();

    std::vector<BoardTile> tiles_;
    Clock clock_;
    TopologyTreeModel* tree_ = nullptr;
    const CTCFData* store_ = nullptr;
};

// True when topology string `a` comes before `b` in the tree's order (1-2 before 1-10).
bool TopologyBefore(const QString& a, const QString& b);
