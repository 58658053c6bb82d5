// Bench files for the simulated hub library, built from a few lines of test code: controllers
// with boards behind them and a timeline of boards leaving and arriving. Every board gets a
// device path, instance ID and UUID of its own, derived from (controller, position, board
// number), so boards swapped at one position are different boards to the library and every
// bench a test writes is valid without spelling out the JSON. docs/simulator.md gives the full
// format; a test sets any further field it cares about in `extra`.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

namespace testsupport {

// Product IDs (vendor 5A17) and the names the tool gives them.
inline constexpr const char* kAsterPid = "7111";
inline constexpr const char* kFennelPid = "7510";

struct SimBoard {
    int controller = 0;
    int position = 1;
    int parent = 0;
    bool hub = true;
    QString vid = QStringLiteral("5A17");
    QString pid = QString::fromLatin1(kFennelPid);
    int board = 0; // tells apart boards that share a position
    QString fault = QStringLiteral("none");
    QString uuid;        // 32 hex digits; empty: derived from controller, position and board
    QString path;        // the device path; empty: derived likewise
    QString description; // empty: "Generic USB Hub" or "USB Input Device"
    QJsonObject extra;   // further fields (programmingMs, otpWrites, ...); they win over the
                         // derived ones (an instanceId of null, say)

    // A hub of the Aster or Fennel family, and a device that is not a hub (the tree shows its
    // description), at `position` of `controller` behind position `parent`.
    static SimBoard Aster(int controller, int position, int parent = 0);
    static SimBoard Fennel(int controller, int position, int parent = 0);
    static SimBoard Device(int controller, int position, int parent = 0,
                           const QString& description = QString());

    QString Tag() const;
    QString InstanceId() const;
    QString Path() const;
    QString Uuid() const;
    QJsonObject ToJson(bool withController) const;
};

// Boards put into one place one after another, as an operator swaps them in a socket: board k
// (k = 1..count) is the first board with board number first.board + k; it arrives at
// k * everyMs - arriveEarlyMs, and the board before it leaves leaveEarlyMs before k * everyMs.
struct BoardSwaps {
    int count = 0;
    int everyMs = 300;
    int leaveEarlyMs = 0;
    int arriveEarlyMs = 0;
    std::function<bool(int)> failing = nullptr; // board k fails with `fault`; null: none
    const char* fault = "program";              // the failing boards' fault
};

class SimBenchJson {
public:
    explicit SimBenchJson(int controllers = 1, int programmingMs = 5);

    // The path of a controller of every bench this builds.
    static QString ControllerPath(int controller);

    // A bench-wide value (programmingMs, otpWrites, otpSize, spiSize).
    SimBenchJson& Set(const QString& key, int value);
    // A misbehaviour of the library itself ("repeat-report", "no-run-end").
    SimBenchJson& LibraryFault(const QString& name);
    SimBenchJson& Add(const SimBoard& board);
    // `eventDelayMs`: the change happens at atMs, its event that much later.
    SimBenchJson& RemoveAt(int atMs, const SimBoard& board, int eventDelayMs = 0);
    SimBenchJson& ArriveAt(int atMs, const SimBoard& board, int eventDelayMs = 0);
    // Adds `first` and the boards that replace it (see BoardSwaps).
    SimBenchJson& AddSwapped(const SimBoard& first, const BoardSwaps& swaps);

    QByteArray ToJson() const;

private:
    int controllers_;
    QJsonObject root_;
    std::vector<SimBoard> boards_;
    QJsonArray timeline_;
};

} // namespace testsupport
