// The line database in tests. Suites registered with LINE_DB get the URI of the throwaway
// PostgreSQL server ctest started (TESSARO_LINE_DB); here is a scratch database of its own
// per test on that server. Connections and private servers (for tests that stop, restart or
// freeze the server) are in line_db_server.h.
#pragma once

#include "ledger/record_row.h"
#include "ledger/serial_accounting.h"
#include "tests/support/line_db_server.h"

#include <QString>

#include <vector>

namespace testsupport {

// The URI of the ctest fixture's server; empty (and the test fails) without one.
QString LineDatabaseUri();

// `uri` with the database name replaced (a later dbname wins, in either form).
QString WithDatabase(const QString& uri, const QString& name);

// A database of this test's own on the server at `serverUri`, dropped again with its scope,
// so tests may run side by side on one server.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& serverUri);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool Created() const { return created_; }
    QString Uri() const { return WithDatabase(serverUri_, name_); }

private:
    QString serverUri_;
    QString name_;
    bool created_ = false;
};

// Every row the line database at `uri` has of yesterday to tomorrow, read as the tool reads
// it; the test fails when they cannot be read.
std::vector<RecordRow> LineRows(const QString& uri);
// The line's accounting of every scheme's numbers, as `record --check` makes it.
std::vector<SchemeAccount> LineAccounting(const QString& uri);

} // namespace testsupport
