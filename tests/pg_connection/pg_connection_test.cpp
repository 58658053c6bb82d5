// The line database connection on a healthy server: connection strings in both forms and the
// ones libpq refuses, the session the tool sets up, statements with parameters, prepared
// statements across sessions, pipelines with a failing statement, server notices kept off
// stderr, and the wording of refusals (login, database, permission, bad SQL) and of the
// server's own time-outs.
#include "tests/pg_connection/pg_test_support.h"
#include "tests/support/line_db.h"

#include "log/indent_write.h"

#include <QFile>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

using pgtest::Make;
using pgtest::Seconds;
using pgtest::Statement;
using pgtest::Value;
using pgtest::WithParameter;

struct ParseCase {
    const char* text;
    const char* described; // nullptr: refused
    const char* reason;    // part of the refusal
    const char* secret;    // never in what the tool says
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class ConnectionString : public testing::TestWithParam<ParseCase> {};

TEST_P(ConnectionString, IsTakenApartByLibpqOrRefusedInOneLine) {
    const ParseCase& c = GetParam();
    Expected<std::unique_ptr<PgConnection>> made = PgConnection::Make(QString::fromUtf8(c.text));
    const QString said = made ? (*made)->Describe() : made.Error().text;
    if (c.described) {
        ASSERT_TRUE(made) << said.toStdString();
        EXPECT_EQ(said, QString::fromUtf8(c.described));
    } else {
        ASSERT_FALSE(made);
        EXPECT_EQ(made.Error().kind, Problem::Kind::kFailed);
        EXPECT_TRUE(said.startsWith(u"Cannot use the line database connection string: "))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.reason))) << said.toStdString();
        EXPECT_FALSE(said.contains(u'\n') || said.contains(u'\t')) << said.toStdString();
    }
    if (c.secret) {
        EXPECT_FALSE(said.contains(QString::fromUtf8(c.secret))) << said.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothForms, ConnectionString,
    testing::Values(
        ParseCase{"postgresql://bench:s%40cret@db.line:5433/line_one?sslmode=require",
                  "bench@db.line:5433/line_one", nullptr, "s@cret"},
        ParseCase{"host=db.line port=5433 dbname=line user=bench password='s3cret word'",
                  "bench@db.line:5433/line", nullptr, "s3cret"},
        ParseCase{"  postgres://h/first?dbname=second&user=u  ", "u@h/second", nullptr, nullptr},
        ParseCase{"postgresql://[::1]:6000/line", "[::1]:6000/line", nullptr, nullptr},
        ParseCase{"postgresql://u@db1:5433,db2/line", "u@db1:5433,db2/line", nullptr, nullptr},
        ParseCase{"host=db1,db2 port=5433", "db1:5433,db2:5433", nullptr, nullptr},
        ParseCase{"hostaddr=10.0.0.7 dbname=line connect_timeout=0", "10.0.0.7/line", nullptr,
                  nullptr},
        ParseCase{" \t ", nullptr, "it is empty", nullptr},
        ParseCase{"bogus=1", nullptr, "invalid connection option \"bogus\"", nullptr},
        ParseCase{"postgresql://h/d?nope=1", nullptr, "invalid URI query parameter: \"nope\"",
                  nullptr},
        ParseCase{"host=db port=70000", nullptr, "invalid port \"70000\"", nullptr},
        ParseCase{"postgresql://h:5x/d", nullptr, "invalid port \"5x\"", nullptr},
        ParseCase{"host=db connect_timeout=soon", nullptr,
                  "connect_timeout \"soon\" is not a whole number", nullptr},
        // libpq quotes the piece it stumbled on: never when that piece is the password's.
        ParseCase{"host=db password=top secret", nullptr, "missing \"=\" after \"...\"", "secret"},
        ParseCase{"host=db password='never ends", nullptr, "unterminated quoted string", "never"},
        ParseCase{"postgresql://u:pw1234@[::1/line", nullptr, "IPv6", "pw1234"}));

TEST(PgConnection, SetsTheSessionUpAndConnectsWithEitherForm) {
    const QString uri = testsupport::LineDatabaseUri();
    const QUrl url(uri);
    const QString keywordForm = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                    .arg(url.host())
                                    .arg(url.port())
                                    .arg(url.userName(), url.path().mid(1));
    struct Form {
        QString text;
        QString applicationName;
    };
    const Form forms[] = {
        {uri, QStringLiteral("tessaro-kdx")},
        // A name of the string's own wins; quotes and spaces reach the server intact.
        {keywordForm + QStringLiteral(" application_name='bench\\'s line'"),
         QStringLiteral("bench's line")},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.text.toStdString());
        std::unique_ptr<PgConnection> connection = Make(form.text);
        ASSERT_TRUE(connection);
        EXPECT_FALSE(connection->IsConnected());
        const Expected<void> connected = connection->Connect(Seconds(10));
        ASSERT_TRUE(connected) << connected.Error().text.toStdString();
        EXPECT_TRUE(connection->IsConnected());
        EXPECT_EQ(connection->Session(), 1u);
        EXPECT_EQ(Value(*connection, "SELECT current_user"), url.userName());
        EXPECT_EQ(Value(*connection, "SELECT inet_server_port()::text"),
                  QString::number(url.port()));
        EXPECT_EQ(Value(*connection, "SHOW application_name"), form.applicationName);
        for (const char* timeout : {"SHOW statement_timeout", "SHOW lock_timeout",
                                    "SHOW idle_in_transaction_session_timeout"}) {
            EXPECT_EQ(Value(*connection, timeout), QStringLiteral("10s")) << timeout;
        }
        EXPECT_EQ(Value(*connection, "SHOW client_min_messages"), QStringLiteral("warning"));
        EXPECT_EQ(Value(*connection, "SHOW client_encoding"), QStringLiteral("UTF8"));
        EXPECT_EQ(connection->Session(), 1u) << "one connection for all of it";
    }
}

TEST(PgConnection, StatementsTakeParametersAndGiveRows) {
    std::unique_ptr<PgConnection> connection = Make(testsupport::LineDatabaseUri());
    ASSERT_TRUE(connection);
    // Connecting happens on the first statement.
    Expected<PgResult> row =
        connection->Exec(Statement("SELECT $1::text, $2::bigint, $3::text, 'x' || $4::text",
                                   {QStringLiteral("Zürich ✓"), QStringLiteral("9000000000"),
                                    std::nullopt, QStringLiteral("it's")}),
                         Seconds(10));
    ASSERT_TRUE(row) << row.Error().text.toStdString();
    ASSERT_EQ(row->Rows(), 1);
    ASSERT_EQ(row->Columns(), 4);
    EXPECT_EQ(row->Text(0, 0), QStringLiteral("Zürich ✓"));
    EXPECT_EQ(row->Int(0, 1), 9000000000);
    EXPECT_TRUE(row->IsNull(0, 2));
    EXPECT_EQ(row->Int(0, 2), 0);
    EXPECT_EQ(row->Text(0, 3), QStringLiteral("xit's"));
    EXPECT_EQ(row->Int(0, 3), 0) << "not a number";
    EXPECT_TRUE(row->IsNull(5, 0)) << "outside the result";

    ASSERT_TRUE(connection->ExecScript(QStringLiteral("CREATE TEMP TABLE t (n int); "
                                                      "INSERT INTO t VALUES (1), (2), (3)"),
                                       Seconds(10)));
    Expected<PgResult> updated = connection->Exec(
        Statement("UPDATE t SET n = n + 10 WHERE n >= $1", {QStringLiteral("2")}), Seconds(10));
    ASSERT_TRUE(updated) << updated.Error().text.toStdString();
    EXPECT_EQ(updated->Affected(), 2);
    EXPECT_EQ(updated->Rows(), 0);
}

TEST(PgConnection, PreparesNamedStatementsOncePerSession) {
    std::unique_ptr<PgConnection> connection = Make(testsupport::LineDatabaseUri());
    ASSERT_TRUE(connection);
    const PgStatement next = Statement("SELECT $1::int + 1", {QStringLiteral("41")}, "next");
    const char* preparedCount = "SELECT count(*)::text FROM pg_prepared_statements";
    for (quint64 session : {1u, 1u, 2u}) {
        if (session == 2) {
            connection->Close();
        }
        Expected<PgResult> result = connection->Exec(next, Seconds(10));
        ASSERT_TRUE(result) << result.Error().text.toStdString();
        EXPECT_EQ(result->Int(0, 0), 42);
        EXPECT_EQ(connection->Session(), session);
        EXPECT_EQ(Value(*connection, preparedCount), QStringLiteral("1"));
    }
    // One name, one statement.
    const Expected<PgResult> other =
        connection->Exec(Statement("SELECT 2", {}, "next"), Seconds(10));
    ASSERT_FALSE(other);
    EXPECT_TRUE(other.Error().text.contains(u"\"next\" is used for two different statements"))
        << other.Error().text.toStdString();
}

TEST(PgConnection, PipelineGivesEveryResultInOneRoundTrip) {
    std::unique_ptr<PgConnection> connection = Make(testsupport::LineDatabaseUri());
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->ExecScript(
        QStringLiteral("CREATE TEMP TABLE t (n int PRIMARY KEY, label text)"), Seconds(10)));
    const PgStatement insert =
        Statement("INSERT INTO t VALUES ($1::int, $2) RETURNING n * 10", {}, "insert");
    auto inserting = [&](int n) {
        PgStatement statement = insert;
        statement.params = {QString::number(n), u"label " + QString::number(n)};
        return statement;
    };
    Expected<std::vector<PgResult>> results = connection->Pipeline(
        {inserting(1), inserting(2), Statement("SELECT count(*), max(label) FROM t"),
         Statement("DELETE FROM t WHERE n > $1", {QStringLiteral("5")})},
        Seconds(10));
    ASSERT_TRUE(results) << results.Error().text.toStdString();
    ASSERT_EQ(results->size(), 4u);
    EXPECT_EQ((*results)[0].Int(0, 0), 10);
    EXPECT_EQ((*results)[1].Int(0, 0), 20);
    EXPECT_EQ((*results)[2].Int(0, 0), 2);
    EXPECT_EQ((*results)[2].Text(0, 1), QStringLiteral("label 2"));
    EXPECT_EQ((*results)[3].Affected(), 0);
    EXPECT_TRUE(connection->Pipeline({}, Seconds(10)));
}

TEST(PgConnection, FailingStatementEndsThePipelineAndLeavesTheConnectionUsable) {
    std::unique_ptr<PgConnection> connection = Make(testsupport::LineDatabaseUri());
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->ExecScript(
        QStringLiteral("CREATE TEMP TABLE t (n int PRIMARY KEY); INSERT INTO t VALUES (1)"),
        Seconds(10)));
    const QString duplicate = u"line database " + connection->Describe() +
                              u" refused a statement: duplicate key value violates unique "
                              u"constraint \"t_pkey\"";
    struct Case {
        const char* name;
        std::vector<PgStatement> statements;
    };
    const PgStatement insert = Statement("INSERT INTO t VALUES ($1::int)", {}, "insert");
    auto inserting = [&](int n) {
        PgStatement statement = insert;
        statement.params = {QString::number(n)};
        return statement;
    };
    const Case cases[] = {
        {"in its own transaction", {inserting(2), inserting(1), inserting(3)}},
        {"in an explicit one",
         {Statement("BEGIN"), inserting(2), inserting(1), inserting(3), Statement("COMMIT")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected<std::vector<PgResult>> results =
            connection->Pipeline(c.statements, Seconds(10));
        ASSERT_FALSE(results);
        EXPECT_EQ(results.Error().kind, Problem::Kind::kFailed);
        EXPECT_EQ(results.Error().text, duplicate);
        EXPECT_EQ(connection->LastSqlState(), QByteArray("23505"));
        // Nothing of it stays, and the same session goes on.
        EXPECT_EQ(Value(*connection, "SELECT string_agg(n::text, ',') FROM t"),
                  QStringLiteral("1"));
        EXPECT_EQ(connection->Session(), 1u);
        EXPECT_TRUE(connection->LastSqlState().isEmpty());
    }
}

// Writes what the process writes on stderr into a file while it lives.
class StderrCapture {
public:
    StderrCapture() : path_(QStringLiteral("stderr-capture.txt")) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int file = ::open("stderr-capture.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StderrCapture() { Restore(); }
    QByteArray Restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }

private:
    QString path_;
    int saved_ = -1;
};

TEST(PgConnection, ServerWarningsGoToTheTraceAndNeverToStderr) {
    std::unique_ptr<PgConnection> connection = Make(testsupport::LineDatabaseUri());
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->Connect(Seconds(10)));
    StderrCapture capture;
    const Expected<PgResult> result =
        connection->Exec(Statement("DO $$ BEGIN RAISE NOTICE 'a quiet notice'; "
                                   "RAISE WARNING 'a loud warning %', 7; END $$"),
                         Seconds(10));
    // ROLLBACK outside a transaction: a warning libpq would print itself.
    const Expected<void> script = connection->ExecScript(QStringLiteral("ROLLBACK"), Seconds(10));
    const QByteArray onStderr = capture.Restore();
    ASSERT_TRUE(result) << result.Error().text.toStdString();
    ASSERT_TRUE(script) << script.Error().text.toStdString();
    EXPECT_EQ(onStderr, QByteArray());

    QFile trace(QString::fromStdString(CIndentWrite::Instance().FilePath()));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString traced = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(traced.contains(u"line database " + connection->Describe() +
                                u": WARNING: a loud warning 7"))
        << traced.toStdString();
    EXPECT_TRUE(traced.contains(u"WARNING: there is no transaction in progress"))
        << traced.toStdString();
    EXPECT_FALSE(traced.contains(u"a quiet notice")) << "notices stay on the server";
}

// A role of the test's own on the server, dropped with its scope.
class TestRole {
public:
    explicit TestRole(PgConnection& superuser)
        : superuser_(superuser),
          name_(u"r_" + QUuid::createUuid().toString(QUuid::Id128).left(20)) {
        created_ = Run(u"CREATE ROLE " + name_ + u" LOGIN");
    }
    ~TestRole() {
        if (created_) {
            Run(u"DROP ROLE " + name_);
        }
    }
    bool Created() const { return created_; }
    const QString& Name() const { return name_; }

private:
    bool Run(const QString& sql) {
        const Expected<void> done = superuser_.ExecScript(sql, Seconds(10));
        if (!done) {
            ADD_FAILURE() << done.Error().text.toStdString();
        }
        return done.HasValue();
    }

    PgConnection& superuser_;
    QString name_;
    bool created_ = false;
};

TEST(PgConnection, RefusalsNameTheDatabaseAndTheCauseButNeverThePassword) {
    const QString serverUri = testsupport::LineDatabaseUri();
    testsupport::ScratchDatabase scratch(serverUri);
    ASSERT_TRUE(scratch.Created());
    std::unique_ptr<PgConnection> superuser =
        Make(WithParameter(scratch.Uri(), QStringLiteral("user=postgres")));
    ASSERT_TRUE(superuser);
    TestRole role(*superuser);
    ASSERT_TRUE(role.Created());
    std::unique_ptr<PgConnection> owner = Make(scratch.Uri());
    ASSERT_TRUE(owner);
    ASSERT_TRUE(
        owner->ExecScript(QStringLiteral("CREATE TABLE attempts (serial text)"), Seconds(10)));

    const QString password = QStringLiteral("password=Secret-Word");
    struct Case {
        QString connectionString;
        const char* sql; // nullptr: connecting is refused
        QString said;    // after "line database <Describe()> "
        QByteArray sqlState;
    };
    const QString ghost = QStringLiteral("ghost_") + role.Name();
    const Case cases[] = {
        {WithParameter(testsupport::WithDatabase(serverUri, QStringLiteral("no_such_db")),
                       password),
         nullptr, QStringLiteral("does not exist"), "3D000"},
        {WithParameter(scratch.Uri(), u"user=" + ghost + u'&' + password), nullptr,
         u"refused the login of user " + ghost + u": role \"" + ghost + u"\" does not exist",
         "28000"},
        {WithParameter(scratch.Uri(), u"user=" + role.Name()), "SELECT * FROM attempts",
         QStringLiteral("denies permission: permission denied for table attempts"), "42501"},
        {scratch.Uri(), "SELECT * FROM attempt",
         QStringLiteral("is missing a table or schema: relation \"attempt\" does not exist"),
         "42P01"},
        {scratch.Uri(), "SELEC serial FROM attempts",
         QStringLiteral("refused a statement: syntax error at or near \"SELEC\""), "42601"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connectionString.toStdString());
        std::unique_ptr<PgConnection> connection = Make(c.connectionString);
        ASSERT_TRUE(connection);
        const Expected<void> connected = connection->Connect(Seconds(10));
        ASSERT_EQ(connected.HasValue(), c.sql != nullptr) << connected.Error().text.toStdString();
        Problem problem = connected.HasValue() ? Problem() : connected.Error();
        if (c.sql) {
            const Expected<PgResult> result = connection->Exec(Statement(c.sql), Seconds(10));
            ASSERT_FALSE(result);
            problem = result.Error();
        }
        EXPECT_EQ(problem.text, u"line database " + connection->Describe() + u' ' + c.said);
        EXPECT_EQ(problem.kind, Problem::Kind::kFailed);
        EXPECT_EQ(connection->LastSqlState(), c.sqlState);
        EXPECT_FALSE(problem.text.contains(u"Secret-Word"));
        // A refusal is no outage: the connection that was made stays.
        EXPECT_EQ(connection->IsConnected(), c.sql != nullptr);
    }
}

TEST(PgConnection, TheServersOwnTimeOutMayAnswerLater) {
    std::unique_ptr<PgConnection> connection = Make(testsupport::LineDatabaseUri());
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->ExecScript(QStringLiteral("SET statement_timeout = 100"), Seconds(10)));
    const Expected<PgResult> result =
        connection->Exec(Statement("SELECT pg_sleep(5)"), Seconds(10));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Error().kind, Problem::Kind::kNotAnswering);
    EXPECT_EQ(result.Error().text,
              u"line database " + connection->Describe() +
                  u" did not finish in time: canceling statement due to statement timeout");
    EXPECT_TRUE(connection->IsConnected());
}

} // namespace
