// File helpers for the topology tests: the shared ones of the test support library, and the
// look at a folder after a failed write.
#pragma once

#include "tests/support/files.h"
#include "tests/support/qt_print.h"

#include <QDir>
#include <QString>
#include <QStringList>

using testsupport::ReadBytes;
using testsupport::SandboxPath;
using testsupport::WriteBytes;

// Names of the entries in a folder, to see that a failed write left no temporary file. The
// lock file a topology file keeps beside itself is no leftover.
inline QStringList FolderEntries(const QString& folder) {
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    entries.removeIf(
        [](const QString& name) { return name.endsWith(QStringLiteral(".tcf.lock")); });
    return entries;
}
