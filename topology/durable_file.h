// Replacing a file so that it survives a full disk, an I/O error or a crash: the new content
// goes into a temporary file beside the old one, is flushed and synced to the disk, and only
// then renamed over the old file; the folder is synced after the rename. Every step's result
// is checked, so a failure leaves the complete old file and says why.
#pragma once

#include <QByteArray>
#include <QString>

namespace durable {

// Replaces `path` with `bytes`. False (with the system's reason in *error) when any step
// failed; the old file is then untouched.
[[nodiscard]] bool ReplaceFile(const QString& path, const QByteArray& bytes,
                               QString* error = nullptr);

} // namespace durable
