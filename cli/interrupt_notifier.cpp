/*
 * Turns SIGINT and SIGTERM into the Qt signal Interrupted(). The handler writes one byte to a
 * non-blocking pipe, finding its write end in a shared atomic. A QSocketNotifier on the read end
 * drains the pipe and emits in the event loop. The constructor publishes the pipe before
 * installing the handlers. The destructor puts the previous handlers back before clearing the
 * atomic and closing the pipe.
 */
#include "cli/interrupt_notifier.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

// The pipe the handler writes to; -1 while no notifier lives.
std::atomic<int> interruptPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");

extern "C" void WriteInterrupt(int) {
    // write may change errno, so errno is saved here and restored at the end; the code the signal
    // interrupted may be about to read errno.
    const int savedErrno = errno;
    const int fd = interruptPipe.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1); // full pipe: one is there
    }
    errno = savedErrno;
}

void Install(int signal, struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = WriteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, &previous);
}

} // namespace

InterruptNotifier::InterruptNotifier() {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return; // the signals keep ending the process as before
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        Drain();
        Q_EMIT Interrupted();
    });
    // The write end is published before the handlers are installed, so a signal arriving right
    // after Install already finds the pipe.
    interruptPipe.store(writeFd_);
    Install(SIGINT, previousInt_);
    Install(SIGTERM, previousTerm_);
}

InterruptNotifier::~InterruptNotifier() {
    if (readFd_ < 0) {
        return;
    }
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    interruptPipe.store(-1);
    notifier_.reset();
    ::close(readFd_);
    ::close(writeFd_);
}

void InterruptNotifier::Drain() {
    char bytes[64];
    // Reads until the non-blocking pipe is empty, so a burst of signals gives one Interrupted()
    // per activation and old bytes do not wake the notifier again.
    while (::read(readFd_, bytes, sizeof bytes) > 0) {
    }
}

} // namespace cli
