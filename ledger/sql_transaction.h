// A transaction owned by scope: begun (on PostgreSQL optionally under an advisory lock that
// other benches of the line wait for), committed on request, rolled back whenever the scope
// ends without a commit, so no failure path leaves a transaction open.
#pragma once

#include <QSqlDatabase>
#include <QString>

class SqlTransaction {
public:
    explicit SqlTransaction(QSqlDatabase& db) : db_(db) {}
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // Begins; with a non-zero `lockKey` on PostgreSQL, then waits for that transaction-scoped
    // advisory lock. False with the reason.
    [[nodiscard]] bool Begin(qint64 lockKey, QString* problem);
    // False with the reason; the transaction is over either way.
    [[nodiscard]] bool Commit(QString* problem);

private:
    QSqlDatabase& db_;
    bool open_ = false;
};
