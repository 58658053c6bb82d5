// The line database in tests. Suites registered with LINE_DB get the URI of the throwaway
// PostgreSQL server ctest started (TESSARO_LINE_DB); here is a scratch database of its own
// per test on that server. Connections and private servers (for tests that stop, restart or
// freeze the server) are in line_db_server.h.
#pragma once

#include "tests/support/line_db_server.h"

#include <QString>
#include <QUuid>

#include <gtest/gtest.h>

namespace testsupport {

// The URI of the ctest fixture's server; empty (and the test fails) without one.
inline QString LineDatabaseUri() {
    const QString uri = qEnvironmentVariable("TESSARO_LINE_DB");
    if (uri.isEmpty()) {
        ADD_FAILURE() << "TESSARO_LINE_DB is not set: run this suite through ctest, which starts "
                         "the line database server";
    }
    return uri;
}

// `uri` with the database name replaced (a later dbname wins, in either form).
inline QString WithDatabase(const QString& uri, const QString& name) {
    if (!uri.startsWith(u"postgres")) {
        return uri + QStringLiteral(" dbname=") + name;
    }
    return uri + (uri.contains(u'?') ? u'&' : u'?') + QStringLiteral("dbname=") + name;
}

// A database of this test's own on the server at `serverUri`, dropped again with its scope,
// so tests may run side by side on one server.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& serverUri)
        : serverUri_(serverUri),
          name_(u"t_" + QUuid::createUuid().toString(QUuid::Id128).left(24)) {
        LineConnection admin(serverUri_);
        created_ = admin.Open() && admin.Exec(QStringLiteral("CREATE DATABASE ") + name_);
        if (!created_) {
            ADD_FAILURE() << "line database server: " << admin.Error().toStdString();
        }
    }
    ~ScratchDatabase() {
        if (!created_) {
            return;
        }
        LineConnection admin(serverUri_);
        if (!admin.Open() ||
            !admin.Exec(u"DROP DATABASE " + name_ + QStringLiteral(" WITH (FORCE)"))) {
            ADD_FAILURE() << admin.Error().toStdString();
        }
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool Created() const { return created_; }
    QString Uri() const { return WithDatabase(serverUri_, name_); }

private:
    QString serverUri_;
    QString name_;
    bool created_ = false;
};

} // namespace testsupport
