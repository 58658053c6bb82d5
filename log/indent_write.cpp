#include "log/indent_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

std::string AbsolutePath(const std::string& name) {
    if (name.empty() || name.front() == '/') {
        return name;
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return name;
    }
    std::string path(cwd);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + name;
}

void AppendNumber(std::string& out, int value) {
    char digits[12];
    int n = 0;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) {
        out += digits[--n];
    }
}

// Whether a file of `size` bytes takes `incoming` more without passing 10 MiB.
bool Fits(uint64_t size, std::size_t incoming) {
    return size < CIndentWrite::kMaxFileSize && size + incoming <= CIndentWrite::kMaxFileSize;
}

// Takes the file's exclusive lock, waiting for it; false when the file system has none.
bool LockFile(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

CIndentWrite::CIndentWrite(const std::string& fileName) {
    std::lock_guard guard(lock_);
    filePath_ = AbsolutePath(fileName);
    fd_ = ::open(filePath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    CheckSizeLocked();
}

CIndentWrite::~CIndentWrite() {
    std::lock_guard guard(lock_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

CIndentWrite& CIndentWrite::Instance() {
    // Never destroyed: traced code may still run from other static destructors or from a
    // library thread while the process exits. Every line is already on disk.
    static CIndentWrite* writer = new CIndentWrite();
    return *writer;
}

int CIndentWrite::Verbosity() const {
    std::lock_guard guard(lock_);
    return verbosity_;
}

void CIndentWrite::SetVerbosity(int verbosity) {
    std::lock_guard guard(lock_);
    verbosity_ = verbosity;
}

int CIndentWrite::EnterScope() {
    std::lock_guard guard(lock_);
    return ++depth_;
}

void CIndentWrite::LeaveScope() {
    std::lock_guard guard(lock_);
    if (depth_ > 0) {
        --depth_;
    }
}

int CIndentWrite::Depth() const {
    std::lock_guard guard(lock_);
    return depth_;
}

std::string CIndentWrite::FilePath() const {
    std::lock_guard guard(lock_);
    return filePath_;
}

uint32_t CIndentWrite::Remaining() const {
    std::lock_guard guard(lock_);
    const uint64_t size = FileSizeLocked();
    return size >= kMaxFileSize ? 0 : kMaxFileSize - static_cast<uint32_t>(size);
}

void CIndentWrite::CheckSize() {
    std::lock_guard guard(lock_);
    CheckSizeLocked();
}

uint64_t CIndentWrite::FileSizeLocked() const {
    // Seeking to the end is the cheapest way to read the size (cheaper than fstat); the
    // position itself does not matter, every write goes to the end.
    const off_t end = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_END) : -1;
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

void CIndentWrite::CheckSizeLocked(std::size_t incoming) {
    if (fd_ < 0 || Fits(FileSizeLocked(), incoming)) {
        return;
    }
    EmptyLocked(incoming);
}

void CIndentWrite::EmptyLocked(std::size_t incoming) {
    // Start again with an empty file; no backup copy is kept. Processes that find the file
    // full at the same moment take turns under a file lock and measure again, so only the
    // first empties it and the lines written just after that stay.
    const bool locked = LockFile(fd_);
    if (!Fits(FileSizeLocked(), incoming)) {
        // A file that cannot be emptied (a read-only file system) is appended to as before:
        // the log itself is the only place such a failure could be told.
        [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
    }
    if (locked) {
        ::flock(fd_, LOCK_UN);
    }
}

void CIndentWrite::AppendTimeStamp(std::string& line) {
    std::time_t now = std::time(nullptr);
    if (now != stampSecond_) {
        std::tm local{};
        ::localtime_r(&now, &local);
        stampText_.clear();
        AppendNumber(stampText_, local.tm_mday);
        stampText_ += '/';
        AppendNumber(stampText_, local.tm_mon + 1);
        stampText_ += '/';
        AppendNumber(stampText_, local.tm_year + 1900);
        stampText_ += '-';
        AppendNumber(stampText_, local.tm_hour);
        stampText_ += ':';
        AppendNumber(stampText_, local.tm_min);
        stampText_ += ':';
        AppendNumber(stampText_, local.tm_sec);
        stampSecond_ = now;
    }
    line += stampText_;
}

void CIndentWrite::WriteLine(int depth, int level, std::string_view text) {
    std::lock_guard guard(lock_);
    if (depth < 0) {
        depth = 0;
    }
    if (level > verbosity_ || fd_ < 0) {
        return;
    }
    const std::size_t indent = static_cast<std::size_t>(depth) * kSpacesPerDepth;
    std::string line;
    line.reserve(24 + indent + text.size() + 1);
    AppendTimeStamp(line);
    line.append(indent, ' ');
    line.append(text);
    line += '\n';
    // Measured, not counted from this process's own lines: other processes in the same
    // folder append to the file too.
    CheckSizeLocked(line.size());
    WriteAll(fd_, line.data(), line.size());
}
