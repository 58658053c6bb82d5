// Reads the file a topology node names (a configuration file or a firmware image) whole.
// Only a regular file is read: a device such as /dev/zero never ends and a FIFO would block
// the opening for ever.
#pragma once

#include "base/expected.h"

#include <QByteArray>
#include <QString>

// The bytes of `path`; the reason (an operator-facing text) when it is not a regular file,
// cannot be opened or read, or is larger than `maxSize`.
Expected<QByteArray> ReadRegularFile(const QString& path, qint64 maxSize);
