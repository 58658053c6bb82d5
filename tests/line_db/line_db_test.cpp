// Qt SQL's QPSQL driver against a real PostgreSQL server, as line mode will use it: the line's
// connection string in both forms, hand-out style transactions with SKIP LOCKED (also from
// several threads at once), and a clear error, never a hang, when the server stops or stops
// answering.
#include "app/line_database_uri.h"
#include "tests/support/line_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using testsupport::LineConnection;
using testsupport::ScratchDatabase;
using testsupport::ThrowawayServer;

constexpr const char* kTakeOldest =
    "SELECT serial FROM given_back ORDER BY serial LIMIT 1 FOR UPDATE SKIP LOCKED";

QString Sql(const char* text) {
    return QString::fromUtf8(text);
}

// The oldest row nobody holds, taken into the open transaction; empty when none is left.
QString TakeOldest(QSqlDatabase& database) {
    QSqlQuery query(database);
    if (!query.exec(Sql(kTakeOldest))) {
        ADD_FAILURE() << query.lastError().text().toStdString();
        return {};
    }
    return query.next() ? query.value(0).toString() : QString();
}

// A pool of given-back serials S-00001 ... S-<count>.
bool FillPool(LineConnection& connection, int count) {
    return connection.Exec(Sql("CREATE TABLE given_back (serial text PRIMARY KEY)")) &&
           connection.Exec(QStringLiteral("INSERT INTO given_back "
                                          "SELECT 'S-' || lpad(n::text, 5, '0') "
                                          "FROM generate_series(1, %1) AS n")
                               .arg(count));
}

// The first column of the first row, for comparisons; the reason when the statement failed.
QString Text(LineConnection& connection, const char* statement) {
    const QVariant value = connection.Value(Sql(statement));
    return value.isValid() ? value.toString() : u"failed: " + connection.Error();
}

TEST(LineDatabase, ConnectsWithEitherFormOfTheConnectionString) {
    const QString uri = testsupport::LineDatabaseUri();
    QString error;
    const auto settings = linedatabase::ParseConnectionString(uri, error);
    ASSERT_TRUE(settings.has_value()) << error.toStdString();
    const QString keywordForm = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                    .arg(settings->host)
                                    .arg(settings->port)
                                    .arg(settings->user, settings->databaseName);

    // The options reach the server intact, quotes, spaces and all.
    const QStringList forms = {uri + QStringLiteral("?application_name=bench%27s%20line"),
                               keywordForm + QStringLiteral(" application_name='bench\\'s line'")};
    for (const QString& text : forms) {
        SCOPED_TRACE(text.toStdString());
        LineConnection connection(text);
        ASSERT_TRUE(connection.Open()) << connection.Error().toStdString();
        EXPECT_EQ(Text(connection, "SELECT current_user"), settings->user);
        EXPECT_EQ(Text(connection, "SELECT current_database()"), settings->databaseName);
        EXPECT_EQ(Text(connection, "SELECT inet_server_port()"), QString::number(settings->port));
        EXPECT_EQ(Text(connection, "SELECT current_setting('application_name')"),
                  QStringLiteral("bench's line"));
    }
}

TEST(LineDatabase, SkipLockedHandsEachGivenBackRowToOneTransaction) {
    ScratchDatabase scratch(testsupport::LineDatabaseUri());
    ASSERT_TRUE(scratch.Created());
    LineConnection first(scratch.Uri());
    LineConnection second(scratch.Uri());
    ASSERT_TRUE(first.Open()) << first.Error().toStdString();
    ASSERT_TRUE(second.Open()) << second.Error().toStdString();
    ASSERT_TRUE(FillPool(first, 3)) << first.Error().toStdString();
    // A wait for a lock is bounded; one that would never end must fail the test, not hang it.
    ASSERT_TRUE(second.Exec(Sql("SET lock_timeout = '300ms'"))) << second.Error().toStdString();
    ASSERT_TRUE(second.Exec(Sql("SET statement_timeout = '10s'"))) << second.Error().toStdString();

    ASSERT_TRUE(first.Database().transaction());
    EXPECT_EQ(TakeOldest(first.Database()), QStringLiteral("S-00001"));

    ASSERT_TRUE(second.Database().transaction());
    EXPECT_EQ(TakeOldest(second.Database()), QStringLiteral("S-00002"));
    // Without SKIP LOCKED the held row makes it wait, and the wait ends in a lock timeout.
    QSqlQuery blocked(second.Database());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(
        blocked.exec(Sql("SELECT serial FROM given_back WHERE serial = 'S-00001' FOR UPDATE")));
    EXPECT_EQ(blocked.lastError().nativeErrorCode(), QStringLiteral("55P03")); // lock_not_available
    EXPECT_LT(timer.elapsed(), 5000);
    blocked.finish();
    ASSERT_TRUE(second.Database().rollback());

    // The first hands its row out; the second's row went back with its rollback.
    ASSERT_TRUE(first.Exec(Sql("DELETE FROM given_back WHERE serial = 'S-00001'")))
        << first.Error().toStdString();
    ASSERT_TRUE(first.Database().commit());
    ASSERT_TRUE(second.Database().transaction());
    EXPECT_EQ(TakeOldest(second.Database()), QStringLiteral("S-00002"));
    ASSERT_TRUE(second.Database().commit());
    EXPECT_EQ(Text(first, "SELECT string_agg(serial, ',' ORDER BY serial) FROM given_back"),
              QStringLiteral("S-00002,S-00003"));
}

TEST(LineDatabase, ConcurrentHandOutsNeverTakeOneRowTwice) {
    constexpr int kThreads = 4;
    constexpr int kRows = 400;
    ScratchDatabase scratch(testsupport::LineDatabaseUri());
    ASSERT_TRUE(scratch.Created());
    {
        LineConnection setup(scratch.Uri());
        ASSERT_TRUE(setup.Open()) << setup.Error().toStdString();
        ASSERT_TRUE(FillPool(setup, kRows)) << setup.Error().toStdString();
    }

    // Each thread has a connection of its own, as each bench will.
    std::vector<QStringList> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            LineConnection connection(scratch.Uri());
            if (!connection.Open()) {
                ADD_FAILURE() << connection.Error().toStdString();
                return;
            }
            QSqlDatabase& database = connection.Database();
            QSqlQuery remove(database);
            remove.prepare(Sql("DELETE FROM given_back WHERE serial = ?"));
            while (database.transaction()) {
                const QString serial = TakeOldest(database);
                if (serial.isEmpty()) {
                    database.rollback();
                    return;
                }
                remove.addBindValue(serial);
                if (!remove.exec() || remove.numRowsAffected() != 1 || !database.commit()) {
                    ADD_FAILURE() << serial.toStdString() << ": "
                                  << remove.lastError().text().toStdString();
                    database.rollback();
                    return;
                }
                taken[t].append(serial);
            }
            ADD_FAILURE() << database.lastError().text().toStdString();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    QStringList all;
    for (const QStringList& list : taken) {
        all += list;
    }
    all.sort();
    ASSERT_EQ(all.size(), kRows);
    EXPECT_EQ(all.front(), QStringLiteral("S-00001"));
    EXPECT_EQ(all.back(), QStringLiteral("S-%1").arg(kRows, 5, 10, QLatin1Char('0')));
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a row was taken twice";
}

TEST(LineDatabase, StoppedServerGivesAConnectionErrorAndWorksAgainAfterARestart) {
    ThrowawayServer server(QDir::temp().filePath(QStringLiteral("pg")));
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    LineConnection connection(server.Uri());
    ASSERT_TRUE(connection.Open()) << connection.Error().toStdString();
    EXPECT_EQ(Text(connection, "SELECT 1"), QStringLiteral("1"));

    ASSERT_TRUE(server.Halt()) << server.Error().toStdString();
    QElapsedTimer timer;
    timer.start();
    {
        QSqlQuery query(connection.Database());
        EXPECT_FALSE(query.exec(Sql("SELECT 1")));
        EXPECT_FALSE(query.lastError().text().isEmpty());
    }
    EXPECT_FALSE(connection.Database().isOpen()); // how a caller sees the connection is gone

    LineConnection refused(server.Uri());
    EXPECT_FALSE(refused.Open());
    EXPECT_EQ(refused.Database().lastError().type(), QSqlError::ConnectionError);
    EXPECT_TRUE(refused.Error().contains(u"Connection refused")) << refused.Error().toStdString();
    EXPECT_LT(timer.elapsed(), 5000);

    ASSERT_TRUE(server.Resume()) << server.Error().toStdString();
    connection.Database().close();
    ASSERT_TRUE(connection.Open()) << connection.Error().toStdString();
    EXPECT_EQ(Text(connection, "SELECT 2"), QStringLiteral("2"));
}

TEST(LineDatabase, ServerThatStopsAnsweringTimesOutInsteadOfHanging) {
    ThrowawayServer server(QDir::temp().filePath(QStringLiteral("pg")));
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    const qint64 pid = server.Pid();
    ASSERT_GT(pid, 0) << server.Error().toStdString();

    // A frozen server still completes the TCP handshake, then never answers.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    LineConnection frozen(server.Uri() + QStringLiteral("?connect_timeout=2"));
    QElapsedTimer timer;
    timer.start();
    const bool opened = frozen.Open();
    const qint64 elapsed = timer.elapsed();
    ::kill(static_cast<pid_t>(pid), SIGCONT);

    EXPECT_FALSE(opened);
    EXPECT_EQ(frozen.Database().lastError().type(), QSqlError::ConnectionError);
    EXPECT_TRUE(frozen.Error().contains(u"timeout")) << frozen.Error().toStdString();
    EXPECT_GE(elapsed, 1500);
    EXPECT_LT(elapsed, 10000);
}

} // namespace
