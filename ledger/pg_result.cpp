/*
 * Wraps one libpq result, which the PgResult owns and frees with PQclear when destroyed or
 * move-assigned over. A move leaves the source holding null, and every accessor reads a null
 * result as an empty one: no rows or columns, every cell null, nothing affected.
 */
#include "ledger/pg_connection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <utility>

PgResult::PgResult(pg_result* result) : result_(result) {}

PgResult::~PgResult() {
    PQclear(result_);
}

PgResult::PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

int PgResult::Rows() const {
    return result_ ? PQntuples(result_) : 0;
}

int PgResult::Columns() const {
    return result_ ? PQnfields(result_) : 0;
}

bool PgResult::IsNull(int row, int column) const {
    // libpq answers 1 for a cell outside the result too.
    return !result_ || PQgetisnull(result_, row, column) != 0;
}

QString PgResult::Text(int row, int column) const {
    if (IsNull(row, column)) {
        return {};
    }
    return QString::fromUtf8(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

// Only whole decimal text converts. A null cell, a cell outside the result or text such as "4.2"
// or "abc" all give 0, so 0 alone does not show which case held.
qint64 PgResult::Int(int row, int column) const {
    if (IsNull(row, column)) {
        return 0;
    }
    bool ok = false;
    const qint64 value =
        QByteArray::fromRawData(PQgetvalue(result_, row, column), PQgetlength(result_, row, column))
            .toLongLong(&ok);
    return ok ? value : 0;
}

// PQcmdTuples gives an empty string for commands that report no count, and atoi turns that into 0.
int PgResult::Affected() const {
    return result_ ? std::atoi(PQcmdTuples(result_)) : 0;
}
