/*
 * Gives each test a database of its own on the server that ctest started, and reads results back
 * through the tool's own SerialLedger. The server's URI comes from TESSARO_LINE_DB.
 * ScratchDatabase creates a uniquely named database over an admin LineConnection and drops it in
 * its destructor. WithDatabase forms the URI of that database. ReadLine opens a ledger on a URI
 * and runs the event loop until the ledger's asynchronous callback answers.
 */
#include "tests/support/line_db.h"

#include "ledger/serial_ledger.h"
#include "tests/support/sim_bench.h"
#include "topology/tcf_data.h"

#include <QDir>
#include <QUuid>

#include <optional>

#include <gtest/gtest.h>

namespace testsupport {

QString LineDatabaseUri() {
    const QString uri = qEnvironmentVariable("TESSARO_LINE_DB");
    // A missing variable fails the test, but the empty URI is still returned, so the caller
    // carries on.
    if (uri.isEmpty()) {
        ADD_FAILURE() << "TESSARO_LINE_DB is not set: run this suite through ctest, which starts "
                         "the line database server";
    }
    return uri;
}

QString WithDatabase(const QString& uri, const QString& name) {
    // Anything not starting with "postgres" is handled as a key=value string, and " dbname=<name>"
    // is appended to it.
    if (!uri.startsWith(u"postgres")) {
        return uri + QStringLiteral(" dbname=") + name;
    }
    return uri + (uri.contains(u'?') ? u'&' : u'?') + QStringLiteral("dbname=") + name;
}

ScratchDatabase::ScratchDatabase(const QString& serverUri)
    : serverUri_(serverUri), name_(u"t_" + QUuid::createUuid().toString(QUuid::Id128).left(24)) {
    LineConnection admin(serverUri_);
    // The destructor drops the database only when this flag shows it was created.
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
    // WITH (FORCE) ends sessions still connected to the database, so the drop does not fail on a
    // connection left open.
    if (!admin.Open() || !admin.Exec(u"DROP DATABASE " + name_ + QStringLiteral(" WITH (FORCE)"))) {
        ADD_FAILURE() << admin.Error().toStdString();
    }
}

namespace {

// Reads through the tool's own ledger, opened on the line with a record file of its own.
template <typename T, typename Read> T ReadLine(const QString& uri, Read read) {
    // PumpUntil below needs a core application to run the event loop.
    EnsureCoreApplication();
    SerialLedger ledger(CTCFData::Instance());
    LedgerSettings settings;
    // Each read gets a fresh record file in the sandbox, so it shares no local state with the tool
    // under test or with other reads.
    settings.recordFile = QDir::current().absoluteFilePath(
        u"line-reader-" + QUuid::createUuid().toString(QUuid::Id128) + u".sqlite");
    settings.bench = QStringLiteral("test");
    settings.lineConnection = uri;
    ledger.Open(settings);
    std::optional<Expected<T>> answer;
    // The callback may run later, from the event loop, and writes into `answer` by reference. The
    // ledger and `answer` must therefore live until PumpUntil returns.
    read(ledger, [&answer](Expected<T> result) { answer.emplace(std::move(result)); });
    // The read waits up to 60 s. A timeout or an error fails the test and yields an empty T.
    if (!PumpUntil([&answer] { return answer.has_value(); }, 60000)) {
        ADD_FAILURE() << "the line database did not answer";
        return {};
    }
    if (!*answer) {
        ADD_FAILURE() << answer->Error().text.toStdString();
        return {};
    }
    return **answer;
}

} // namespace

std::vector<RecordRow> LineRows(const QString& uri) {
    const QDate today = QDate::currentDate();
    // The range runs from yesterday to tomorrow in local days, so rows written today are caught
    // even near midnight.
    const RecordRange range = LocalDays(today.addDays(-1), today.addDays(1), QString());
    return ReadLine<std::vector<RecordRow>>(
        uri, [&range](SerialLedger& ledger, auto done) { ledger.ReadRows(range, done); });
}

std::vector<SchemeAccount> LineAccounting(const QString& uri) {
    return ReadLine<std::vector<SchemeAccount>>(
        uri, [](SerialLedger& ledger, auto done) { ledger.ReadAccounting(done); });
}

} // namespace testsupport
