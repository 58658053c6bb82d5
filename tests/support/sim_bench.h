// Helpers for tests that run the engine against the simulated bench: the Qt application
// object, event pumping, bench files, the example topology and the bench's programming record.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <functional>
#include <vector>

namespace testsupport {

// The application object the engine's event posting needs (created once per process).
QCoreApplication& EnsureCoreApplication();

// Handles posted events until `done` holds or `timeoutMs` passed; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Handles whatever is posted for `milliseconds`.
void PumpFor(int milliseconds);

// Writes `json` to a bench file in the working directory and points TESSARO_SIM_BENCH at it.
// Must run before the hub library is loaded in this process.
QString UseBench(const QByteArray& json, const QString& name = QStringLiteral("bench.json"));

// Copies examples/NAME into the working directory and returns the copy's absolute path.
QString CopyExampleFile(const QString& name);
// Copies the example .cfg/.bin files and examples/bench.tcf into `folder` (the working
// directory when empty; the file paths in the topology point at the copies) and returns the
// topology's path.
QString CopyExampleTopology(const QString& folder = QString());

// One line of the simulated bench's programming record.
struct ProgrammingRecordLine {
    QString time;
    int controller = -1;
    int device = -1;
    QString path;
    QString uuid;
    int storageMode = -1;
    QString serial;
    int finalStatus = -1;
    QString action;
};

// The programming record in TESSARO_SIM_STATE (empty when there is none yet).
std::vector<ProgrammingRecordLine> ReadProgrammingRecord();

} // namespace testsupport
