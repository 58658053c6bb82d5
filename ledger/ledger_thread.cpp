#include "ledger/ledger_thread.h"

#include <QCoreApplication>

namespace {

// Qt fills the program's path on first use without a lock, and a database driver loaded on
// this thread reads it through the plugin paths while the event thread may read it too: two
// threads filling it at once leak one copy. Fill it before the thread exists.
void FillQtPathCaches() {
    if (QCoreApplication::instance() != nullptr) {
        (void)QCoreApplication::applicationFilePath();
        (void)QCoreApplication::libraryPaths();
    }
}

} // namespace

LedgerThread::LedgerThread(const QString& name) : context_(new QObject) {
    FillQtPathCaches();
    thread_.setObjectName(name);
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

LedgerThread::~LedgerThread() {
    // Posted like a job, so every job posted before runs first.
    Post([] { QThread::currentThread()->quit(); });
    thread_.wait();
}

void LedgerThread::Post(std::function<void()> job) {
    QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
}
