/*
 * Reads, writes and names whole files, with relative names taken against the current working
 * directory, which is the test's sandbox.
 */
#include "tests/support/files.h"

#include <QDir>
#include <QFile>

namespace testsupport {

QString SandboxPath(const QString& name) {
    return QDir::current().absoluteFilePath(name);
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QString WriteBinaryFile(const QString& name, qint64 size) {
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i) {
        // Byte i holds i*7+1 cut to a char, so bytes 0, 1 and 2 are 1, 8 and 15. Neighbouring
        // bytes always differ, and the pattern repeats every 256 bytes.
        bytes[i] = static_cast<char>(i * 7 + 1);
    }
    const QString path = SandboxPath(name);
    // An empty path means the write failed or was short.
    return WriteBytes(path, bytes) ? path : QString();
}

} // namespace testsupport
