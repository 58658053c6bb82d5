/*
 * Turns a BoardTile's facts into what the board view shows. LookOfTile settles one BoardState
 * together with its word, marker, colour and alarm flag. The text helpers build, from the same
 * tile, the tile's own lines, a single screen-reader line and the alarm banner line. LookOfTile
 * checks its cases in a fixed order: no board outranks a refusal, a refusal outranks waiting, and
 * waiting outranks any hub status. TileDescription and TileAlarmLine both call LookOfTile, so the
 * word they speak is the word the tile draws.
 */
#include "pages/board_tile.h"

#include "hub/hub_abi.h"
#include "hub/hub_status_text.h"
#include "pages/state_words.h"
#include "pages/tree_colors.h"

namespace {

// Colours of the states the tree's status colours do not cover.
constexpr Rgb kNoBoardColor{127, 127, 127};
constexpr Rgb kRefusedColor{200, 0, 0};

// Bundles the state with the word and marker of `shown`. The alarm flag is off unless a caller
// passes true.
BoardTileLook Look(BoardState state, const statewords::StateShown& shown, Rgb color,
                   bool alarm = false) {
    return {state, shown.Word(), shown.Marker(), color, alarm};
}

} // namespace

BoardTileLook LookOfTile(const BoardTile& tile) {
    using treecolors::HubStatusColors;
    namespace words = statewords;
    // An empty board wins over everything else the tile still holds.
    if (tile.board.isEmpty()) {
        return Look(BoardState::NoBoard, words::kNoBoard, kNoBoardColor);
    }
    if (!tile.refusal.isEmpty()) {
        return Look(BoardState::Refused, words::kRefused, kRefusedColor, true);
    }
    if (tile.waiting) {
        return Look(BoardState::Waiting, words::kWaiting, HubStatusColors[0]);
    }
    const int status = tile.status;
    // A status outside the table, such as the -1 kept before any report, takes the first status
    // colour, which is also the colour used for waiting and unprogrammed tiles.
    const Rgb color = status >= 0 && status < hubabi::kHubStatusCount
                          ? HubStatusColors[static_cast<std::size_t>(status)]
                          : HubStatusColors[0];
    const words::StateShown shown = words::OfHubStatus(status);
    // Tested before the success and failure checks, so this status always becomes DetectError
    // whatever those checks would say of it.
    if (status == hubabi::kStatusFailureOpening) {
        return Look(BoardState::DetectError, shown, color, true);
    }
    if (IsSuccessStatus(status)) {
        return Look(BoardState::Passed, shown, color);
    }
    if (IsFailureStatus(status)) {
        return Look(BoardState::Failed, shown, color, true);
    }
    if (status == hubabi::kStatusProgramming || status == hubabi::kStatusVerifying ||
        status == hubabi::kStatusProgrammingAndVerifying) {
        return Look(BoardState::Busy, shown, color);
    }
    // Every other status, -1 included, is shown as unprogrammed.
    return Look(BoardState::Unprogrammed, shown, HubStatusColors[0]);
}

QString BoardLine(const BoardTile& tile) {
    if (tile.board.isEmpty()) {
        return QString::fromLatin1(boardtile::kNoBoardLine);
    }
    return QString::fromLatin1(boardtile::kBoardLine).arg(tile.board);
}

QString ResultLine(const BoardTile& tile) {
    if (!tile.last) {
        return QString::fromLatin1(boardtile::kNoResultLine);
    }
    // The two-argument arg fills %1 and %2 in one pass, so a status text that happens to contain
    // "%2" is not substituted again.
    QString line = QString::fromLatin1(boardtile::kResultLine)
                       .arg(HubStatusText(tile.last->status),
                            tile.last->time.toString(QStringLiteral("HH:mm:ss")));
    if (!tile.last->serial.isEmpty()) {
        line += QString::fromLatin1(boardtile::kResultSerial).arg(tile.last->serial);
    }
    return line;
}

QStringList ResultLines(const BoardTile& tile) {
    if (!tile.last) {
        return {QString::fromLatin1(boardtile::kNoResultLine), QString()};
    }
    const QString time = tile.last->time.toString(QStringLiteral("HH:mm:ss"));
    // The second line carries the serial only when one went onto the board; otherwise it holds
    // just the time.
    return {HubStatusText(tile.last->status),
            tile.last->serial.isEmpty()
                ? QString::fromLatin1(boardtile::kResultWhen).arg(time)
                : QString::fromUtf8(boardtile::kResultWhenSerial).arg(time, tile.last->serial)};
}

QString CountsLine(const BoardTile& tile) {
    // Chained arg calls replace the lowest remaining marker each time: passed 3 fills %1, then
    // failed 1 fills %2.
    return QString::fromUtf8(boardtile::kCountsLine).arg(tile.passed).arg(tile.failed);
}

QString TileDescription(const BoardTile& tile) {
    const BoardTileLook look = LookOfTile(tile);
    // The parts are joined with "; ". A refusal reason is added only when there is one.
    QStringList parts{tile.position + QLatin1Char(' ') + tile.label, look.word, BoardLine(tile)};
    if (!tile.refusal.isEmpty()) {
        parts.push_back(tile.refusal);
    }
    parts.push_back(QStringLiteral("last result: ") + ResultLine(tile));
    parts.push_back(CountsLine(tile));
    return parts.join(QStringLiteral("; "));
}

QString TileAlarmLine(const BoardTile& tile) {
    if (!tile.refusal.isEmpty()) {
        return tile.refusal; // it names the position, the device and the family
    }
    const BoardTileLook look = LookOfTile(tile);
    QString what = look.word;
    // Only a failed tile with a recorded result gets the status text and time. DetectError and
    // other alarms give just the state word.
    if (look.state == BoardState::Failed && tile.last) {
        what = QString::fromLatin1(boardtile::kAlarmResult)
                   .arg(look.word, HubStatusText(tile.last->status),
                        tile.last->time.toString(QStringLiteral("HH:mm:ss")));
    }
    return QString::fromLatin1(boardtile::kAlarmLine).arg(tile.position, tile.label, what);
}
