#include "app/single_instance.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A new owner creates the lock file, then locks it, then writes its content. A file younger
// than this may belong to an owner in between and is looked at again until it is this old.
constexpr int kSettleMs = 2000;
constexpr int kLookAgainMs = 20;

enum class Holder {
    Gone,    // the file does not exist (any more)
    Live,    // a process holds the file locked
    Nobody,  // nobody holds it
    Unknown, // it cannot be told: not a regular file, cannot be opened or locked
};

struct LockFileState {
    Holder holder = Holder::Unknown;
    qint64 ageMs = 0;
};

// A live QLockFile owner holds an flock on its lock file for as long as it holds the lock.
LockFileState Inspect(const QString& path) {
    LockFileState state;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        state.holder = errno == ENOENT ? Holder::Gone : Holder::Unknown;
        return state;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            state.holder = Holder::Nobody;
        } else if (errno == EWOULDBLOCK) {
            state.holder = Holder::Live;
        }
        state.ageMs =
            QDateTime::currentMSecsSinceEpoch() -
            (static_cast<qint64>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
    }
    ::close(fd); // lets the probe's lock go
    return state;
}

// Removes the file, under a lock of its own so that no owner can take it meanwhile.
bool RemoveUnheld(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT;
    }
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

// QLockFile takes over a lock whose content names a process that is gone, but keeps a lock
// whose content it cannot read (empty, garbage) for ever. Such a file is removed when no
// process holds it. True when the lock file is gone now.
bool RemoveUnreadableLockOfDeadOwner(const QLockFile& lock, const QString& path) {
    if (lock.getLockInfo(nullptr, nullptr, nullptr)) {
        return false; // QLockFile read it and found its owner alive
    }
    // The guard QLockFile itself takes while it removes a stale lock.
    QLockFile removal(path + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0)) {
        return false; // another process is deciding about this lock right now
    }
    const QDeadlineTimer settle(kSettleMs);
    for (;;) {
        const LockFileState state = Inspect(path);
        if (state.holder == Holder::Gone) {
            return true;
        }
        if (state.holder != Holder::Nobody || lock.getLockInfo(nullptr, nullptr, nullptr)) {
            return false;
        }
        if (state.ageMs >= kSettleMs || settle.hasExpired()) {
            return RemoveUnheld(path);
        }
        QThread::msleep(kLookAgainMs);
    }
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard() = default;

SingleInstanceGuard::~SingleInstanceGuard() = default; // QLockFile unlocks on destruction

QString SingleInstanceGuard::LockFilePath() {
    QString name = QString::fromLatin1(kMutexName);
    name.replace(u'\\', u'-');
    return QDir(QDir::tempPath()).absoluteFilePath(name + QStringLiteral(".lock"));
}

SingleInstanceGuard::Result SingleInstanceGuard::Acquire() {
    const QString path = LockFilePath();
    lock_ = std::make_unique<QLockFile>(path);
    // No age makes a lock stale: only a lock whose process is gone may be taken over.
    lock_->setStaleLockTime(0);
    bool acquired = lock_->tryLock(0);
    if (!acquired && lock_->error() == QLockFile::LockFailedError &&
        RemoveUnreadableLockOfDeadOwner(*lock_, path)) {
        acquired = lock_->tryLock(0);
    }
    if (acquired) {
        return Result::Acquired;
    }
    const QLockFile::LockError error = lock_->error();
    lock_.reset();
    return error == QLockFile::LockFailedError ? Result::AnotherInstance : Result::Unguarded;
}
