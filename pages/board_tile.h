// One tile of the execution page's board view: what is known about one topology position that
// has an operation (the board now there, its state, the last result, the counts), and how the
// tile shows it. The state is always told three ways: a colour, a marker and a word, so that
// nobody depends on telling colours apart.
#pragma once

#include "pages/rgb.h"

#include <QString>
#include <QTime>

#include <optional>

enum class BoardState {
    NoBoard,      // nothing at the position
    Waiting,      // the board waits for its serial number and is not prepared yet
    Refused,      // the board there does not belong at the position; nothing is written
    Unprogrammed, // a board that has not been (or is not being) programmed
    Busy,         // programming or verifying
    Passed,
    Failed,
    DetectError, // the library could not open the device
};

// A position's last final result.
struct BoardResult {
    int status = -1; // the hub status code
    QTime time;
    QString serial; // the serial number that went onto the board; empty: none
    bool operator==(const BoardResult&) const = default;
};

struct BoardTile {
    QString position;     // topology string
    QString label;        // the position's label in the tree
    QString board;        // the board now there; empty: none
    int status = -1;      // the hub status last seen for the board now there; -1: none yet
    bool waiting = false; // the board waits for its serial number
    QString refusal;      // why the board now there is not prepared; empty: it is not refused
    QString serial;       // the serial number handed out for the board now there
    std::optional<BoardResult> last;
    int passed = 0; // final results at this position since the tool started
    int failed = 0;
    bool resultCounted = false; // the current attempt's final result is counted

    bool operator==(const BoardTile&) const = default;
};

namespace boardtile {

inline constexpr const char* kNoBoardLine = "no board";
inline constexpr const char* kBoardLine = "board %1";
inline constexpr const char* kNoResultLine = "no result yet";
inline constexpr const char* kResultLine = "%1 at %2";
inline constexpr const char* kResultSerial = ", serial %1";
inline constexpr const char* kResultWhen = "at %1";
inline constexpr const char* kResultWhenSerial = "at %1 \u00b7 serial %2";
inline constexpr const char* kCountsLine = "passed %1 \u00b7 failed %2";
inline constexpr const char* kAlarmLine = "%1 %2: %3";
inline constexpr const char* kAlarmResult = "%1: %2 at %3";

} // namespace boardtile

struct BoardTileLook {
    BoardState state = BoardState::NoBoard;
    QString word;
    QString marker; // one symbol for the state
    Rgb color;
    bool alarm = false; // a failure, a refused board or a device that cannot be opened

    bool operator==(const BoardTileLook&) const = default;
};

BoardTileLook LookOfTile(const BoardTile& tile);
// "board Fennel ...04017510", or "no board".
QString BoardLine(const BoardTile& tile);
// "Programmed and Verified Successfully at 10:42:13, serial KDX0005", or "no result yet".
QString ResultLine(const BoardTile& tile);
// The same in two shorter lines, as a tile shows it: "Programmed and Verified Successfully" and
// "at 10:42:13 · serial KDX0005" (or "no result yet" and nothing).
QStringList ResultLines(const BoardTile& tile);
// "passed 3 · failed 1".
QString CountsLine(const BoardTile& tile);
// Everything the tile says, in one line, for a screen reader.
QString TileDescription(const BoardTile& tile);
// What the alarm banner says for a tile that raises an alarm.
QString TileAlarmLine(const BoardTile& tile);
