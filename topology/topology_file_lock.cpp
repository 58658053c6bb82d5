#include "topology/topology_file_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Open-file-description locks belong to this descriptor alone: another descriptor of the
// same file closed elsewhere in the process does not drop them, as it would a classic
// process-wide record lock.
bool TryLock(int fd) {
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0; // the whole file
    return ::fcntl(fd, F_OFD_SETLK, &request) == 0;
}

} // namespace

QString TopologyFileLock::LockFilePath(const QString& topologyFile) {
    return topologyFile + QStringLiteral(".lock");
}

TopologyFileLock::TopologyFileLock(const QString& topologyFile, std::chrono::milliseconds wait) {
    const QString lockPath = LockFilePath(topologyFile);
    const int fd =
        ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        problem_ = QStringLiteral("cannot open %1: %2")
                       .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const QDeadlineTimer deadline(wait);
    for (unsigned pause = 1;; pause = pause < 20 ? pause * 2 : 20) {
        if (TryLock(fd)) {
            fd_ = fd;
            return;
        }
        const int code = errno;
        if ((code != EAGAIN && code != EACCES) || deadline.hasExpired()) {
            problem_ = code == EAGAIN || code == EACCES
                           ? QStringLiteral("another process holds %1").arg(lockPath)
                           : QStringLiteral("cannot lock %1: %2")
                                 .arg(lockPath, QString::fromLocal8Bit(std::strerror(code)));
            ::close(fd);
            return;
        }
        QThread::msleep(pause);
    }
}

TopologyFileLock::~TopologyFileLock() {
    if (fd_ >= 0) {
        ::close(fd_); // releases the lock
    }
}
