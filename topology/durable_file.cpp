#include "topology/durable_file.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace durable {

namespace {

bool Fail(QString* error, const QString& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

QString SystemReason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Makes the rename itself durable. File systems that cannot sync a folder say so with
// EINVAL; that is no failure of ours.
bool SyncFolder(const QString& folder, QString* error) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(error, SystemReason(errno));
    }
    const int result = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (result != 0 && code != EINVAL) {
        return Fail(error, SystemReason(code));
    }
    return true;
}

} // namespace

bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Fail(error, file.errorString());
    }
    // QSaveFile buffers what it is given and ignores a failed sync, so a write refused by a
    // full disk would otherwise surface nowhere and the truncated file would replace the old
    // one. Each step is checked here before the rename.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Fail(error, reason);
    }
    if (::fdatasync(file.handle()) != 0) {
        const QString reason = SystemReason(errno);
        file.cancelWriting();
        return Fail(error, reason);
    }
    if (!file.commit()) {
        return Fail(error, file.errorString());
    }
    return SyncFolder(QFileInfo(path).absolutePath(), error);
}

} // namespace durable
