// Ctrl-C and SIGTERM as a Qt signal. The signal handler only writes a byte to a pipe (the one
// thing it may safely do); a QSocketNotifier on the pipe's other end emits Interrupted() in
// the event loop of the thread that made the notifier. One notifier at a time; while it lives
// the two signals no longer end the process, and it puts the previous handlers back when it
// goes.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <memory>

namespace cli {

class InterruptNotifier : public QObject {
    Q_OBJECT

public:
    InterruptNotifier();
    ~InterruptNotifier() override;
    InterruptNotifier(const InterruptNotifier&) = delete;
    InterruptNotifier& operator=(const InterruptNotifier&) = delete;

Q_SIGNALS:
    void Interrupted();

private:
    void Drain();

    int readFd_ = -1;
    int writeFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

} // namespace cli
