#include "ledger/ledger_thread.h"

LedgerThread::LedgerThread(const QString& name) : context_(new QObject) {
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
