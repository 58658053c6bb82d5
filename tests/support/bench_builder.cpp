/*
 * Builds bench JSON for the simulated hub library. SimBoard derives a board's instance ID, path
 * and UUID from its controller, position and board number and turns itself into a JSON entry.
 * SimBenchJson gathers bench-wide values, boards and timeline entries as tests add them. Only
 * ToJson assembles the document, grouping the boards under their controllers. AddSwapped chains
 * removals and arrivals so that one position sees a series of distinct boards.
 */
#include "tests/support/bench_builder.h"

#include <QJsonDocument>

namespace testsupport {

SimBoard SimBoard::Aster(int controller, int position, int parent) {
    SimBoard board;
    board.controller = controller;
    board.position = position;
    board.parent = parent;
    board.pid = QString::fromLatin1(kAsterPid);
    return board;
}

// Built from Aster, so every field Aster sets is shared and only the product ID differs.
SimBoard SimBoard::Fennel(int controller, int position, int parent) {
    SimBoard board = Aster(controller, position, parent);
    board.pid = QString::fromLatin1(kFennelPid);
    return board;
}

// A non-hub with vendor 046D, so ToJson gives it no storageMode or fault.
SimBoard SimBoard::Device(int controller, int position, int parent, const QString& description) {
    SimBoard board = Aster(controller, position, parent);
    board.hub = false;
    board.vid = QStringLiteral("046D");
    board.pid = QStringLiteral("C31C");
    board.description = description;
    return board;
}

// Controller 1, position 3, board 2 gives "C1P3B2".
QString SimBoard::Tag() const {
    return QStringLiteral("C%1P%2B%3").arg(controller).arg(position).arg(board);
}

// Defaults give "USB\VID_5A17&PID_7510\C0P1B0".
QString SimBoard::InstanceId() const {
    return QStringLiteral("USB\\VID_%1&PID_%2\\%3").arg(vid, pid, Tag());
}

// An explicit path wins; otherwise the path embeds the same VID, PID and tag as the instance ID.
QString SimBoard::Path() const {
    if (!path.isEmpty()) {
        return path;
    }
    return QStringLiteral("\\\\?\\USB#VID_%1&PID_%2#%3#{f18a0e88-c30c-11d0-8815-00a0c906bed8}")
        .arg(vid, pid, Tag());
}

// Eight fixed hex digits followed by the controller in 4, the position in 8 and the board in 12
// zero-padded hex digits, 32 in all. Controller 1, position 2, board 10 ends in "0001" "00000002"
// "00000000000A" after uppercasing.
QString SimBoard::Uuid() const {
    if (!uuid.isEmpty()) {
        return uuid;
    }
    return QStringLiteral("54455354%1%2%3")
        .arg(controller, 4, 16, QLatin1Char('0'))
        .arg(position, 8, 16, QLatin1Char('0'))
        .arg(board, 12, 16, QLatin1Char('0'))
        .toUpper();
}

// withController is set for timeline arrivals; inside a controller's devices array the enclosing
// controller already says which one.
QJsonObject SimBoard::ToJson(bool withController) const {
    QJsonObject o;
    if (withController) {
        o.insert(QStringLiteral("controller"), controller);
    }
    o.insert(QStringLiteral("position"), position);
    o.insert(QStringLiteral("parent"), parent);
    o.insert(QStringLiteral("type"), hub ? QStringLiteral("hub") : QStringLiteral("device"));
    o.insert(QStringLiteral("instanceId"), InstanceId());
    const QString shown = !description.isEmpty() ? description
                          : hub                  ? QStringLiteral("Generic USB Hub")
                                                 : QStringLiteral("USB Input Device");
    o.insert(QStringLiteral("description"), shown);
    o.insert(QStringLiteral("path"), Path());
    o.insert(QStringLiteral("uuid"), Uuid());
    // Only hubs carry a storage mode, always 4, and a fault.
    if (hub) {
        o.insert(QStringLiteral("storageMode"), 4);
        o.insert(QStringLiteral("fault"), fault);
    }
    // extra goes in last, so any key it shares with a derived field replaces it.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        o.insert(it.key(), it.value());
    }
    return o;
}

SimBenchJson::SimBenchJson(int controllers, int programmingMs) : controllers_(controllers) {
    root_.insert(QStringLiteral("programmingMs"), programmingMs);
}

QString SimBenchJson::ControllerPath(int controller) {
    return QStringLiteral("\\\\?\\PCI#TEST_CONTROLLER#%1").arg(controller);
}

SimBenchJson& SimBenchJson::Set(const QString& key, int value) {
    root_.insert(key, value);
    return *this;
}

// Appends to any faults already listed rather than replacing them.
SimBenchJson& SimBenchJson::LibraryFault(const QString& name) {
    QJsonArray faults = root_.value(QStringLiteral("libraryFaults")).toArray();
    faults.append(name);
    root_.insert(QStringLiteral("libraryFaults"), faults);
    return *this;
}

SimBenchJson& SimBenchJson::Add(const SimBoard& board) {
    boards_.push_back(board);
    return *this;
}

// The board is named by Path(), so a board given an explicit path is removed by that path;
// eventDelayMs is written only when positive.
SimBenchJson& SimBenchJson::RemoveAt(int atMs, const SimBoard& board, int eventDelayMs) {
    QJsonObject entry;
    entry.insert(QStringLiteral("atMs"), atMs);
    entry.insert(QStringLiteral("remove"), board.Path());
    if (eventDelayMs > 0) {
        entry.insert(QStringLiteral("eventDelayMs"), eventDelayMs);
    }
    timeline_.append(entry);
    return *this;
}

SimBenchJson& SimBenchJson::ArriveAt(int atMs, const SimBoard& board, int eventDelayMs) {
    QJsonObject entry;
    entry.insert(QStringLiteral("atMs"), atMs);
    entry.insert(QStringLiteral("arrive"), board.ToJson(true));
    if (eventDelayMs > 0) {
        entry.insert(QStringLiteral("eventDelayMs"), eventDelayMs);
    }
    timeline_.append(entry);
    return *this;
}

// Each successor is a copy of first with board number first.board + k, so only the board number
// and possibly the fault differ. With everyMs 300, leaveEarlyMs 50 and count 2, board 0 leaves at
// 250 and board 1 arrives at 300; board 1 leaves at 550 and board 2 arrives at 600.
SimBenchJson& SimBenchJson::AddSwapped(const SimBoard& first, const BoardSwaps& swaps) {
    Add(first);
    SimBoard board = first;
    for (int k = 1; k <= swaps.count; ++k) {
        SimBoard next = first;
        next.board = first.board + k;
        // failing is called only when one is set.
        if (swaps.failing && swaps.failing(k)) {
            next.fault = QString::fromLatin1(swaps.fault);
        }
        RemoveAt(k * swaps.everyMs - swaps.leaveEarlyMs, board);
        ArriveAt(k * swaps.everyMs - swaps.arriveEarlyMs, next);
        board = next;
    }
    return *this;
}

// Controllers 0 to controllers_ - 1 are written even with no boards, and boards with a controller
// outside that range are left out. root_ is copied, so ToJson can be called repeatedly.
QByteArray SimBenchJson::ToJson() const {
    QJsonArray controllers;
    for (int c = 0; c < controllers_; ++c) {
        QJsonArray devices;
        for (const SimBoard& board : boards_) {
            if (board.controller == c) {
                devices.append(board.ToJson(false));
            }
        }
        QJsonObject controller;
        controller.insert(QStringLiteral("description"),
                          QStringLiteral("Test Host Controller %1").arg(c));
        controller.insert(QStringLiteral("path"), ControllerPath(c));
        controller.insert(QStringLiteral("devices"), devices);
        controllers.append(controller);
    }
    QJsonObject root = root_;
    root.insert(QStringLiteral("controllers"), controllers);
    root.insert(QStringLiteral("timeline"), timeline_);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace testsupport
