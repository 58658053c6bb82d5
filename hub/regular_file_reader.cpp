#include "hub/regular_file_reader.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr const char* kNotRegular = "it is not a regular file";
constexpr const char* kDirectory = "it is a directory";
constexpr const char* kTooLarge = "it is larger than %1 MiB";
constexpr const char* kChanged = "it changed while it was read";
constexpr const char* kNulInName = "its name holds a NUL character";

QString SystemReason(int error) {
    return qt_error_string(error);
}

QString TypeProblem(const struct stat& info, qint64 maxSize) {
    if (S_ISDIR(info.st_mode)) {
        return QString::fromLatin1(kDirectory);
    }
    if (!S_ISREG(info.st_mode)) {
        return QString::fromLatin1(kNotRegular);
    }
    if (info.st_size > maxSize) {
        return QString::fromLatin1(kTooLarge).arg(maxSize >> 20);
    }
    return QString();
}

} // namespace

Expected<QByteArray> ReadRegularFile(const QString& path, qint64 maxSize) {
    const auto refused = [](const QString& reason) { return Problem::Failed(reason); };
    // The system would open the name only up to the NUL: another file than the one named.
    if (path.contains(QChar(u'\0'))) {
        return refused(QString::fromLatin1(kNulInName));
    }
    const QByteArray name = QFile::encodeName(path);
    // Looked at before opening: opening some devices already does something.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        return refused(SystemReason(errno));
    }
    if (const QString problem = TypeProblem(info, maxSize); !problem.isEmpty()) {
        return refused(problem);
    }
    // Without blocking, in case the name was replaced by a FIFO meanwhile; the type is
    // checked again on what was opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return refused(SystemReason(errno));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(file.errorString());
    }
    if (::fstat(fd, &info) != 0) {
        return refused(SystemReason(errno));
    }
    if (const QString problem = TypeProblem(info, maxSize); !problem.isEmpty()) {
        return refused(problem);
    }
    QByteArray data = file.read(static_cast<qint64>(info.st_size));
    char more = 0;
    if (file.error() != QFileDevice::NoError) {
        return refused(file.errorString());
    }
    if (data.size() != info.st_size || file.read(&more, 1) != 0) {
        return refused(QString::fromLatin1(kChanged));
    }
    return data;
}
