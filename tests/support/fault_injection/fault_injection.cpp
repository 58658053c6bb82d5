// A test-only library loaded with LD_PRELOAD into a program under test: writes and syncs of
// files under one folder fail as a full or broken disk makes them fail, while everything
// else (the trace log, the simulated bench's files) goes on. Set up from the environment:
//
//   TESSARO_FAULT_PATH    the folder (a path prefix) whose files fail; unset: no faults
//   TESSARO_FAULT_ERRNO   ENOSPC (default) or EIO
//   TESSARO_FAULT_OPS     "write", "sync" or "write,sync" (default): which calls fail
//   TESSARO_FAULT_SWITCH  optional file: faults apply only while it exists, so a test can
//                         fill the disk in the middle of a run
//
// A file's path is found from its descriptor, so files opened before a fault switches on and
// unnamed temporary files (shown as "<folder>/#123 (deleted)") count as well.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

struct FaultSettings {
    std::string prefix;
    std::string switchFile;
    int error = ENOSPC;
    bool writes = true;
    bool syncs = true;
};

const FaultSettings& Settings() {
    static const FaultSettings settings = [] {
        FaultSettings s;
        if (const char* path = std::getenv("TESSARO_FAULT_PATH")) {
            s.prefix = path;
        }
        if (const char* file = std::getenv("TESSARO_FAULT_SWITCH")) {
            s.switchFile = file;
        }
        if (const char* name = std::getenv("TESSARO_FAULT_ERRNO")) {
            s.error = std::strcmp(name, "EIO") == 0 ? EIO : ENOSPC;
        }
        if (const char* ops = std::getenv("TESSARO_FAULT_OPS")) {
            s.writes = std::strstr(ops, "write") != nullptr;
            s.syncs = std::strstr(ops, "sync") != nullptr;
        }
        return s;
    }();
    return settings;
}

// Whether a call of this kind on `fd` fails now; sets errno when it does.
bool Fails(int fd, bool isSync) {
    const FaultSettings& s = Settings();
    if (s.prefix.empty() || (isSync ? !s.syncs : !s.writes)) {
        return false;
    }
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) {
        return false;
    }
    target[length] = '\0';
    if (std::strncmp(target, s.prefix.c_str(), s.prefix.size()) != 0) {
        return false;
    }
    if (!s.switchFile.empty() && ::access(s.switchFile.c_str(), F_OK) != 0) {
        return false;
    }
    errno = s.error;
    return true;
}

template <typename Fn> Fn Next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    return Fails(fd, false) ? -1 : next(fd, buffer, count);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return Fails(fd, false) ? -1 : next(fd, buffer, count, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return Fails(fd, false) ? -1 : next(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count) {
    static const auto next = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return Fails(fd, false) ? -1 : next(fd, vector, count);
}

int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    return Fails(fd, true) ? -1 : next(fd);
}

int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    return Fails(fd, true) ? -1 : next(fd);
}

} // extern "C"
