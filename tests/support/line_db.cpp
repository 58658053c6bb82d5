#include "tests/support/line_db.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace testsupport {

QString LineDatabaseUri() {
    const QString uri = qEnvironmentVariable("TESSARO_LINE_DB");
    if (uri.isEmpty()) {
        ADD_FAILURE() << "TESSARO_LINE_DB is not set: run this suite through ctest, which starts "
                         "the line database server";
    }
    return uri;
}

QString WithDatabase(const QString& uri, const QString& name) {
    if (!uri.startsWith(u"postgres")) {
        return uri + QStringLiteral(" dbname=") + name;
    }
    return uri + (uri.contains(u'?') ? u'&' : u'?') + QStringLiteral("dbname=") + name;
}

ScratchDatabase::ScratchDatabase(const QString& serverUri)
    : serverUri_(serverUri), name_(u"t_" + QUuid::createUuid().toString(QUuid::Id128).left(24)) {
    LineConnection admin(serverUri_);
    created_ = admin.Open() && admin.Exec(QStringLiteral("CREATE DATABASE ") + name_);
    if (!created_) {
        ADD_FAILURE() << "line database server: " << admin.Error().toStdString();
    }
}

ScratchDatabase::~ScratchDatabase() {
    if (!created_) {
        return;
    }
    LineConnection admin(serverUri_);
    if (!admin.Open() ||
        !admin.Exec(u"DROP DATABASE " + name_ + QStringLiteral(" WITH (FORCE)"))) {
        ADD_FAILURE() << admin.Error().toStdString();
    }
}

} // namespace testsupport
