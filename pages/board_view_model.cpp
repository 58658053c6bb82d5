/*
 * Keeps one BoardTile per topology position that has an operation and updates it from two sources.
 * Resync rebuilds the position list from the configuration store and the live tree. The On…
 * handlers apply per-board events to the tile found by its topology string. SetPositions merges
 * the rebuilt list into the existing tiles so their history survives, and emits Changed only when
 * the vector differs. The event handlers edit one tile in place and emit TileChanged with its
 * index. Resync does nothing until Follow has set the tree and store pointers.
 */
#include "pages/board_view_model.h"

#include "app/topology_tree_model.h"
#include "hub/device_data.h"
#include "hub/device_naming.h"
#include "hub/hub_abi.h"
#include "hub/hub_status_text.h"
#include "topology/tcf_data.h"

#include <algorithm>
#include <map>

namespace {

// The last digits of a board's UUID tell boards of one kind apart at a glance.
constexpr qsizetype kUuidDigitsShown = 8;

// The same three statuses that LookOfTile shows as Busy.
bool IsBusyStatus(int status) {
    return status == hubabi::kStatusProgramming || status == hubabi::kStatusVerifying ||
           status == hubabi::kStatusProgrammingAndVerifying;
}

// The board at a record: its name from the USB IDs and the end of its UUID.
QString BoardOf(CDeviceData& record) {
    // The name comes from the device instance ID. A UUID appends "…" and its last 8 characters,
    // and "?" stands in only when both are empty.
    QString board = IdentifyHub(record.GetDeviceInstanceID()).name;
    const QString uuid = record.GetUUIDText();
    if (!uuid.isEmpty()) {
        board += QStringLiteral(" \u2026") + uuid.right(kUuidDigitsShown);
    }
    return board.isEmpty() ? QStringLiteral("?") : board;
}

std::vector<BoardPosition> PositionsOf(const TopologyTreeModel& tree, const CTCFData& store) {
    std::map<QString, BoardPosition> byPosition;
    for (int i = 0; i < store.Count(); ++i) {
        const TcfItem& node = store.Item(i);
        // Only hub nodes with a memory type and at least one operation get a tile. The count check
        // keeps the first node seen for each topology string.
        if (node.isHub && node.memoryType != kMemoryNone && (node.programRequired || node.verify) &&
            !byPosition.count(node.topology)) {
            BoardPosition& position = byPosition[node.topology];
            position.position = node.topology;
            position.label = node.uiLabel;
        }
    }
    for (TreeItem* item : tree.AllItems()) {
        CDeviceData* record = item->Record();
        if (record == nullptr) {
            continue;
        }
        // Records are matched to positions by internal port name, and only hub records count. When
        // several records match one position, the last one in AllItems sets its board and status.
        const auto it = byPosition.find(record->GetInternalPortName());
        if (it == byPosition.end() || record->GetDeviceType() != hubabi::kDeviceTypeHub) {
            continue;
        }
        // The tree's current text replaces the label taken from the store.
        it->second.label = item->Text();
        it->second.board = BoardOf(*record);
        it->second.status = record->GetHubStatus();
    }
    std::vector<BoardPosition> positions;
    for (auto& [key, position] : byPosition) {
        positions.push_back(std::move(position));
    }
    // The map orders keys as strings ("1-10" before "1-2"), so the tiles are sorted again by
    // numeric topology order.
    std::sort(positions.begin(), positions.end(),
              [](const BoardPosition& a, const BoardPosition& b) {
                  return TopologyBefore(a.position, b.position);
              });
    return positions;
}

} // namespace

// Compares the dash-separated parts as numbers: "1-2" against "1-10" compares 2 with 10 and
// returns true. When one string is a prefix of the other, the shorter comes first ("1-2" before
// "1-2-1"). A part that is not a number reads as 0.
bool TopologyBefore(const QString& a, const QString& b) {
    const QStringList left = a.split(u'-');
    const QStringList right = b.split(u'-');
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        const int l = left[i].toInt();
        const int r = right[i].toInt();
        if (l != r) {
            return l < r;
        }
    }
    return left.size() < right.size();
}

BoardViewModel::BoardViewModel(QObject* parent)
    : QObject(parent), clock_([] { return QTime::currentTime(); }) {}

void BoardViewModel::Follow(TopologyTreeModel& tree, const CTCFData& store) {
    tree_ = &tree;
    store_ = &store;
    // A rebuilt tree and a change of execution mode both lead to a fresh merge of the positions.
    connect(&tree, &QAbstractItemModel::modelReset, this, &BoardViewModel::Resync);
    connect(&tree, &TopologyTreeModel::ExecutionModeChanged, this, &BoardViewModel::Resync);
    Resync();
}

void BoardViewModel::Resync() {
    if (tree_ != nullptr && store_ != nullptr) {
        SetPositions(PositionsOf(*tree_, *store_));
    }
}

void BoardViewModel::SetPositions(const std::vector<BoardPosition>& positions) {
    std::vector<BoardTile> tiles;
    tiles.reserve(positions.size());
    for (const BoardPosition& position : positions) {
        BoardTile tile;
        // Starting from the old tile keeps its last result and its counts.
        if (const BoardTile* old = Tile(position.position)) {
            tile = *old;
        }
        tile.position = position.position;
        tile.label = position.label;
        // The per-board facts are cleared only when the board differs. The counts and the last
        // result stay with the position.
        if (tile.board != position.board) {
            // Another board (or none): what was said about the one before is over.
            tile.board = position.board;
            tile.waiting = false;
            tile.refusal.clear();
            tile.serial.clear();
            tile.resultCounted = false;
        }
        // The status is refreshed on every merge, and a position without a board goes back to -1.
        tile.status = position.board.isEmpty() ? -1 : position.status;
        tiles.push_back(std::move(tile));
    }
    // The whole vector is compared, so a rebuild that changes nothing emits no signal.
    if (tiles != tiles_) {
        tiles_ = std::move(tiles);
        Q_EMIT Changed();
    }
}

// Linear search by topology string; nullptr when no tile has that position.
const BoardTile* BoardViewModel::Tile(const QString& position) const {
    const auto it = std::find_if(tiles_.begin(), tiles_.end(),
                                 [&](const BoardTile& tile) { return tile.position == position; });
    return it != tiles_.end() ? &*it : nullptr;
}

BoardTile* BoardViewModel::Find(const QString& position) {
    // The const_cast is sound because this overload is only reached through a non-const object.
    return const_cast<BoardTile*>(std::as_const(*this).Tile(position));
}

void BoardViewModel::OnHubStatus(const QString& position, int status) {
    BoardTile* tile = Find(position);
    if (tile == nullptr) {
        return;
    }
    tile->status = status;
    // A busy report opens a new attempt, so the next final status will be counted.
    if (IsBusyStatus(status)) {
        tile->resultCounted = false; // a new attempt
        tile->waiting = false;
    } else if ((IsSuccessStatus(status) || IsFailureStatus(status)) && !tile->resultCounted) {
        // A final status the library reports twice for one attempt counts once.
        tile->resultCounted = true;
        tile->waiting = false;
        tile->last = BoardResult{status, clock_(), tile->serial};
        // The conditional picks which counter to increment: passed for a success, failed
        // otherwise.
        ++(IsSuccessStatus(status) ? tile->passed : tile->failed);
    }
    Told(*tile);
}

void BoardViewModel::Told(const BoardTile& tile) {
    // The index is the tile's offset in tiles_, which holds because every caller passes an element
    // of tiles_.
    Q_EMIT TileChanged(static_cast<int>(&tile - tiles_.data()));
}

void BoardViewModel::OnSerial(const QString& position, const QString& serial) {
    if (BoardTile* tile = Find(position)) {
        // A new serial starts a fresh attempt: it ends waiting and any refusal, and lets the next
        // final result count.
        tile->serial = serial;
        tile->waiting = false;
        tile->refusal.clear();
        tile->resultCounted = false;
        Told(*tile);
    }
}

void BoardViewModel::OnRefused(const QString& position, const QString& why) {
    if (BoardTile* tile = Find(position)) {
        tile->refusal = why;
        tile->waiting = false;
        Told(*tile);
    }
}

void BoardViewModel::SetWaiting(const QString& position, bool waiting) {
    BoardTile* tile = Find(position);
    // Emits only on a real change, so repeated calls with the same value stay silent.
    if (tile != nullptr && tile->waiting != waiting) {
        tile->waiting = waiting;
        Told(*tile);
    }
}

QStringList BoardViewModel::Alarms() const {
    QStringList alarms;
    for (const BoardTile& tile : tiles_) {
        // The same alarm rule the tiles draw with, so the list matches the tiles that show an
        // alarm.
        if (LookOfTile(tile).alarm) {
            alarms.push_back(tile.position);
        }
    }
    return alarms;
}
