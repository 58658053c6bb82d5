/*
 * Ties a transaction on one QSqlDatabase to the scope that owns it. When the scope ends while
 * open_ is still set, the destructor rolls the transaction back.
 */
#include "ledger/sql_transaction.h"

#include <QSqlError>
#include <QSqlQuery>

SqlTransaction::~SqlTransaction() {
    if (open_) {
        db_.rollback();
    }
}

bool SqlTransaction::Begin(qint64 lockKey, QString* problem) {
    if (!db_.transaction()) {
        *problem = db_.lastError().text();
        return false;
    }
    open_ = true;
    // A lockKey of 0 means no lock. Any driver other than QPSQL gets only the plain transaction.
    if (lockKey == 0 || db_.driverName() != QLatin1String("QPSQL")) {
        return true;
    }
    QSqlQuery lock(db_);
    // When the lock query fails, open_ stays set, so the destructor rolls back the transaction
    // that was already begun.
    if (!lock.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(lockKey))) {
        *problem = lock.lastError().text();
        return false;
    }
    return true;
}

bool SqlTransaction::Commit(QString* problem) {
    // open_ is cleared first because a failed commit is rolled back right here, and the destructor
    // must not roll it back a second time.
    open_ = false;
    if (!db_.commit()) {
        *problem = db_.lastError().text();
        db_.rollback();
        return false;
    }
    return true;
}
