/*
 * Test support for runs against the simulated bench. It ensures a single QCoreApplication, pumps
 * posted events in short slices until a condition holds or a deadline passes, and places bench and
 * example files in the sandbox. It also parses the bench's tab-separated programming record back
 * into ProgrammingRecordLine values. UseBench points TESSARO_SIM_BENCH at the written file and
 * ReadProgrammingRecord reads from TESSARO_SIM_STATE, so environment variables tie what a test
 * sets up to what it checks afterwards.
 */
#include "tests/support/sim_bench.h"

#include "tests/support/files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

namespace testsupport {

namespace {

// A field of the record as written (backslash, tab and line breaks are escaped there).
QString UnescapeRecordField(const QString& field) {
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // A lone backslash at the very end of a field is kept. Any other escape drops the
        // backslash and keeps the next character, unless that character is t, n or r: a doubled
        // backslash becomes one backslash, and backslash followed by t becomes a tab.
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const QChar next = field.at(++i);
        out += next == u't'   ? QChar(u'\t')
               : next == u'n' ? QChar(u'\n')
               : next == u'r' ? QChar(u'\r')
                              : next;
    }
    return out;
}

} // namespace

QCoreApplication& EnsureCoreApplication() {
    if (QCoreApplication::instance() == nullptr) {
        // argc and argv are static because QCoreApplication keeps referring to them; the object is
        // created with new and never deleted, so it lasts until the process exits.
        static int argc = 1;
        static char name[] = "tessaro-test";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    return *QCoreApplication::instance();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Each slice handles events for at most 20 ms, flushes deferred posted events and then
        // sleeps 2 ms. The deadline is checked only between slices, so a wait can overrun
        // timeoutMs by about one slice.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        QThread::msleep(2);
    }
    return true;
}

void PumpFor(int milliseconds) {
    // A condition that never holds turns PumpUntil into a pump of fixed length.
    PumpUntil([] { return false; }, milliseconds);
}

QString UseBench(const QByteArray& json, const QString& name) {
    const QString path = SandboxPath(name);
    if (!WriteBytes(path, json)) {
        return QString();
    }
    // The variable is set only after the file was written; a failed write returns empty and leaves
    // the variable as it was.
    qputenv("TESSARO_SIM_BENCH", path.toLocal8Bit());
    return path;
}

QString CopyExampleFile(const QString& name) {
    const QString source = QStringLiteral(TESSARO_SOURCE_DIR "/examples/") + name;
    const QString target = SandboxPath(name);
    // The old copy is removed first because QFile::copy does not overwrite an existing target.
    QFile::remove(target);
    return QFile::copy(source, target) ? target : QString();
}

QString CopyExampleTopology(const QString& folder) {
    const QDir examples(QStringLiteral(TESSARO_SOURCE_DIR "/examples"));
    QDir target(folder.isEmpty() ? QDir::currentPath() : folder);
    target.mkpath(QStringLiteral("."));
    const QStringList files =
        examples.entryList({QStringLiteral("*.cfg"), QStringLiteral("*.bin")}, QDir::Files);
    for (const QString& name : files) {
        QFile::remove(target.absoluteFilePath(name));
        // Failures to copy these files are not reported; only a missing or empty bench.tcf makes
        // the result empty.
        QFile::copy(examples.absoluteFilePath(name), target.absoluteFilePath(name));
    }
    QByteArray text = ReadBytes(examples.absoluteFilePath(QStringLiteral("bench.tcf")));
    if (text.isEmpty()) {
        return QString();
    }
    // Every @EXAMPLES@ placeholder becomes the target folder's absolute path, so the topology's
    // file references resolve to the copies just made.
    text.replace("@EXAMPLES@", target.absolutePath().toUtf8());
    const QString path = target.absoluteFilePath(QStringLiteral("bench.tcf"));
    return WriteBytes(path, text) ? path : QString();
}

std::vector<ProgrammingRecordLine> ReadProgrammingRecord() {
    std::vector<ProgrammingRecordLine> lines;
    const QString state = QString::fromLocal8Bit(qgetenv("TESSARO_SIM_STATE"));
    // Without TESSARO_SIM_STATE, the record is looked for in sim-state under the working
    // directory.
    QFile file(QDir(state.isEmpty() ? QStringLiteral("sim-state") : state)
                   .absoluteFilePath(QStringLiteral("programming-record.tsv")));
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // Fields are split on raw tabs before they are unescaped, so an escaped tab stays inside
        // its field. Rows with fewer than eight fields are dropped, and the ninth field (action)
        // is optional.
        QStringList f = line.split(u'\t');
        for (QString& field : f) {
            field = UnescapeRecordField(field);
        }
        if (f.size() < 8) {
            continue;
        }
        ProgrammingRecordLine r;
        r.time = f[0];
        // Numeric fields that do not parse become 0 through toInt, not the struct's -1 default.
        r.controller = f[1].toInt();
        r.device = f[2].toInt();
        r.path = f[3];
        r.uuid = f[4];
        r.storageMode = f[5].toInt();
        r.serial = f[6];
        r.finalStatus = f[7].toInt();
        r.action = f.size() > 8 ? f[8] : QString();
        lines.push_back(r);
    }
    return lines;
}

} // namespace testsupport
