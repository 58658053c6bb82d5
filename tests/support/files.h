// Whole files in tests. Every test process runs in a sandbox folder of its own (its working
// directory), so plain relative names are private to the test.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// `name` in the test's sandbox folder, as an absolute path.
QString SandboxPath(const QString& name);

// The file's bytes; empty when it cannot be read.
QByteArray ReadBytes(const QString& path);
// Replaces the file with `bytes`; false when it could not be written whole.
bool WriteBytes(const QString& path, const QByteArray& bytes);
// Writes `size` bytes of a pattern to `name` in the sandbox folder; returns its path (empty
// when it could not be written).
QString WriteBinaryFile(const QString& name, qint64 size);

} // namespace testsupport
