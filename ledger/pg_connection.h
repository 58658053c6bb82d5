// One connection to the line's PostgreSQL database, through libpq's asynchronous API, for the
// one worker thread that uses it. Every call ends by its deadline whatever the server does (a
// frozen server process, a network partition, a half-open connection, connect_timeout=0): the
// tool waits on the socket itself and drops the connection once the deadline has passed. A
// lost connection is made again by the next Connect().
#pragma once

#include "base/expected.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

// A statement's parameters ($1, $2, ...) as text; nullopt is SQL NULL.
using PgParams = std::vector<std::optional<QString>>;

struct PgStatement {
    QString sql;
    PgParams params;
    // Non-empty: the statement is prepared under this name once per session and executed by
    // name from then on.
    QByteArray name;
};

// The rows of one statement's result. Owns the libpq result.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int Rows() const;
    int Columns() const;
    bool IsNull(int row, int column) const;
    QString Text(int row, int column) const; // UTF-8 decoded; empty for NULL
    qint64 Int(int row, int column) const;   // 0 for NULL or not a number
    int Affected() const;                    // rows an INSERT/UPDATE/DELETE touched

private:
    friend class PgConnection;
    pg_result* result_ = nullptr;
};

class PgConnection {
public:
    // Every session bounds its statements, its lock waits and an idle open transaction to this
    // on the server too, so a bench that stops in the middle holds nothing for long.
    static constexpr int kSessionTimeoutSeconds = 10;
    // Connecting gives up after this long unless the connection string's connect_timeout says
    // otherwise (connect_timeout=0: only the caller's deadline).
    static constexpr int kDefaultConnectTimeoutSeconds = 5;

    // Takes the connection string apart with libpq's own parser (a URI or keyword=value
    // pairs). A string libpq refuses gives a Problem saying why in the tool's words.
    static Expected<std::unique_ptr<PgConnection>> Make(const QString& connectionString);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // For the operator and the trace: "user@host:port/database" with the parts that are set,
    // never the password.
    QString Describe() const;

    // Connects unless connected, and sets the session up (statement, lock and
    // idle-in-transaction time-outs on the server, the application name, server notices to
    // the trace instead of stderr). Problems name the database and the cause in one line.
    // A connection the server closed while it was idle is noticed here and made again, since
    // nothing was sent on it.
    Expected<void> Connect(QDeadlineTimer deadline);
    bool IsConnected() const;
    // Counts the connections made: statements prepared on an earlier one are gone.
    quint64 Session() const { return session_; }

    // One statement (connecting first when needed). A statement with a name is prepared on
    // first use in each session.
    Expected<PgResult> Exec(const PgStatement& statement, QDeadlineTimer deadline);
    // Several statements in one round trip (libpq's pipeline mode), run in order: their
    // results, or the first problem (the statements after it are not run; an open
    // transaction is rolled back, and the connection takes statements again).
    Expected<std::vector<PgResult>> Pipeline(const std::vector<PgStatement>& statements,
                                             QDeadlineTimer deadline);
    // Statements without parameters, separated by semicolons (schema steps).
    Expected<void> ExecScript(const QString& sql, QDeadlineTimer deadline);

    // Drops the connection now.
    void Close();
    // From any thread: the call that waits now (or the next one to wait) ends with a
    // cancelled Problem and the connection is dropped. Used at shut-down.
    void Interrupt();

    // The SQLSTATE of the server error behind the last call's problem (e.g. "23505" for a
    // unique violation); empty when it had none or the call succeeded.
    const QByteArray& LastSqlState() const { return lastSqlState_; }

private:
    PgConnection();
    struct Parsed;
    struct Budget;

    Budget Whole(QDeadlineTimer deadline) const;
    Expected<void> EnsureConnected(const Budget& budget);
    Expected<void> Open(const Budget& budget);
    // What a pipeline sends: a statement prepared on first use in this session is preceded by
    // its preparation; every step has one result.
    struct Step {
        const PgStatement* statement;
        bool prepares;
    };

    // Runs `statements` as one pipeline on the open connection: their names checked, sent,
    // their results collected.
    Expected<std::vector<PgResult>> Run(const std::vector<PgStatement>& statements,
                                        const Budget& budget);
    Expected<std::vector<Step>> Send(const std::vector<PgStatement>& statements,
                                     const Budget& budget);
    Expected<std::vector<PgResult>> Collect(const std::vector<Step>& steps, const Budget& budget);
    Expected<void> Simple(const QByteArray& sql, const Budget& budget);
    // Waits until the socket is ready for `events`, the deadline passes or Interrupt() is
    // called; the problem when it was not the socket (the connection is dropped then).
    Expected<void> Wait(short events, const Budget& budget);
    Expected<void> Flush(const Budget& budget);
    Expected<PgResult> NextResult(const Budget& budget);
    Problem ResultProblem(const PgResult& result);
    Problem SendFailed();
    Problem ConnectFailed();
    QString User() const;
    void Drop();
    // libpq's notice receiver: server notices to the trace.
    static void OnNotice(void* self, const pg_result* notice);

    std::unique_ptr<Parsed> parsed_;
    pg_conn* conn_ = nullptr;
    quint64 session_ = 0;
    int wakeFd_ = -1; // an eventfd that Interrupt() writes; waits poll it beside the socket
    // The statements prepared in this session, by name.
    std::map<QByteArray, QString> prepared_;
    QByteArray lastSqlState_;
    bool farewell_ = false; // the server said it ends the session
};
