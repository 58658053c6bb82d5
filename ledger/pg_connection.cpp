#include "ledger/pg_connection.h"

#include "ledger/pg_problem.h"
#include "log/logger.h"

#include <QStringList>

#include <libpq-fe.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <set>

namespace {

constexpr const char* kApplicationName = "tessaro-kdx";
// One round trip after logging in. Server notices below warnings stay on the server.
constexpr const char* kSessionSetUp = "SET statement_timeout = %1; "
                                      "SET lock_timeout = %1; "
                                      "SET idle_in_transaction_session_timeout = %1; "
                                      "SET client_min_messages = warning";
constexpr const char* kOutOfMemory = "out of memory";
constexpr const char* kNameTwice = "statement name \"%1\" is used for two different statements";

// Keywords the tool sets itself, whatever the connection string says: the text it reads is
// UTF-8, and the application name is the tool's unless the string names one.
constexpr std::array<const char*, 2> kOwnKeywords = {"client_encoding",
                                                     "fallback_application_name"};

// Milliseconds left, rounded up so that a wait never ends just before its deadline; -1: none.
qint64 RemainingMs(const QDeadlineTimer& deadline) {
    if (deadline.isForever()) {
        return -1;
    }
    return (deadline.remainingTimeNSecs() + 999'999) / 1'000'000;
}

QString Arg(const char* format, const QString& value) {
    return QString::fromUtf8(format).arg(value);
}

// Both at once: a value that holds "%1" itself stays as it is.
QString Arg(const char* format, const QString& first, const QString& second) {
    return QString::fromUtf8(format).arg(first, second);
}

// A port list as libpq takes it ("5432" or "5432,5433"; an empty entry is the default).
bool IsPortList(const QString& ports) {
    const QStringList entries = ports.split(u',');
    return std::all_of(entries.begin(), entries.end(), [](const QString& entry) {
        bool ok = true;
        const int port = entry.trimmed().isEmpty() ? 1 : entry.trimmed().toInt(&ok);
        return ok && port > 0 && port <= 65535;
    });
}

// "user@host:port/database" with the parts that are set; several hosts each with its port.
QString Description(const QString& user, const QString& hosts, const QString& ports,
                    const QString& database) {
    QString text;
    if (!user.isEmpty()) {
        text += user + u'@';
    }
    const QStringList hostList = hosts.split(u',');
    const QStringList portList = ports.split(u',');
    for (qsizetype i = 0; i < hostList.size(); ++i) {
        const QString& host = hostList[i];
        // One port stands for every host; otherwise libpq pairs them in order.
        const QString port = portList.size() == hostList.size() ? portList[i] : portList.front();
        text += (i > 0 ? QStringLiteral(",") : QString()) +
                (host.contains(u':') ? u'[' + host + u']' : host) +
                (port.isEmpty() ? QString() : u':' + port);
    }
    if (!database.isEmpty()) {
        text += u'/' + database;
    }
    return text;
}

} // namespace

struct PgConnection::Parsed {
    // What libpq connects with (PQconnectStartParams), in the order given.
    std::vector<QByteArray> keywords;
    std::vector<QByteArray> values;
    QString user;
    QString description;
    // As the string gives it; nullopt: not given.
    std::optional<int> connectTimeoutSeconds;
};

struct PgConnection::Budget {
    QDeadlineTimer deadline;
    qint64 limitMs; // how long the whole operation was given, for the message; -1: no limit
};

PgConnection::PgConnection() : parsed_(std::make_unique<Parsed>()) {}

PgConnection::~PgConnection() {
    Drop();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

Expected<std::unique_ptr<PgConnection>> PgConnection::Make(const QString& connectionString) {
    const auto refused = [](const QString& reason) {
        return Problem::Failed(Arg(pgproblem::kBadConnectionString, reason));
    };
    // Leading blanks would make a URI read as keyword=value pairs.
    const QString text = connectionString.trimmed();
    if (text.isEmpty()) {
        return refused(QString::fromUtf8(pgproblem::kEmptyConnectionString));
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.toUtf8().constData(), &error);
    if (!options) {
        const QString reason =
            error ? pgproblem::RedactedParseError(error, text) : QString::fromUtf8(kOutOfMemory);
        PQfreemem(error);
        return refused(reason);
    }
    std::unique_ptr<PgConnection> connection(new PgConnection());
    Parsed& parsed = *connection->parsed_;
    QString host;
    QString hostAddress;
    QString port;
    QString database;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val) {
            continue;
        }
        const QByteArray keyword(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (keyword == "user") {
            parsed.user = value;
        } else if (keyword == "host") {
            host = value;
        } else if (keyword == "hostaddr") {
            hostAddress = value;
        } else if (keyword == "port") {
            port = value;
        } else if (keyword == "dbname") {
            database = value;
        } else if (keyword == "connect_timeout") {
            bool ok = false;
            parsed.connectTimeoutSeconds = value.trimmed().toInt(&ok);
            if (!ok) {
                PQconninfoFree(options);
                return refused(Arg(pgproblem::kBadConnectTimeout, value));
            }
        }
        if (std::find(kOwnKeywords.begin(), kOwnKeywords.end(), keyword) == kOwnKeywords.end()) {
            parsed.keywords.push_back(keyword);
            parsed.values.emplace_back(option->val);
        }
    }
    PQconninfoFree(options);
    if (!IsPortList(port)) {
        return refused(Arg(pgproblem::kBadPort, port));
    }
    parsed.keywords.insert(parsed.keywords.end(), {"client_encoding", "fallback_application_name"});
    parsed.values.insert(parsed.values.end(), {"UTF8", kApplicationName});

    parsed.description =
        Description(parsed.user, host.isEmpty() ? hostAddress : host, port, database);

    connection->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (connection->wakeFd_ < 0) {
        return Problem::Failed(Arg(pgproblem::kOtherError, connection->Describe(),
                                   QString::fromLocal8Bit(std::strerror(errno))));
    }
    return connection;
}

void PgConnection::OnNotice(void* self, const pg_result* notice) {
    auto* connection = static_cast<PgConnection*>(self);
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    const char* primary = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
    // A fatal error between statements is the server's farewell: the session is over even
    // before the end of the stream arrives.
    if (severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0)) {
        connection->farewell_ = true;
    }
    // Server notices and warnings go to the trace: libpq would print them on stderr.
    const QString text =
        pgproblem::FirstLine(QString::fromUtf8(primary ? primary : PQresultErrorMessage(notice)));
    CLogger log("PgConnection::Notice");
    log.Log(CLogger::kLevelMessage, "line database %s: %s: %s",
            qUtf8Printable(connection->Describe()), severity ? severity : "NOTICE",
            qUtf8Printable(text));
}

QString PgConnection::Describe() const {
    return parsed_->description;
}

bool PgConnection::IsConnected() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

Expected<void> PgConnection::Connect(QDeadlineTimer deadline) {
    lastSqlState_.clear();
    return EnsureConnected(Whole(deadline));
}

Expected<PgResult> PgConnection::Exec(const PgStatement& statement, QDeadlineTimer deadline) {
    lastSqlState_.clear();
    // One statement is a pipeline of one: the same round trip as outside pipeline mode, and a
    // statement prepared on first use costs no extra one.
    Expected<std::vector<PgResult>> results = Run({statement}, Whole(deadline));
    if (!results) {
        return results.Error();
    }
    return std::move(results->front());
}

Expected<std::vector<PgResult>> PgConnection::Pipeline(const std::vector<PgStatement>& statements,
                                                       QDeadlineTimer deadline) {
    lastSqlState_.clear();
    if (statements.empty()) {
        return std::vector<PgResult>();
    }
    const Budget budget = Whole(deadline);
    Expected<std::vector<PgResult>> results = Run(statements, budget);
    // A transaction the pipeline (or the caller) opened is left aborted by the failure: end
    // it, so the connection takes statements again.
    if (!results && IsConnected() && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        const QByteArray failedState = lastSqlState_;
        (void)Simple("ROLLBACK", budget);
        lastSqlState_ = failedState;
    }
    return results;
}

Expected<void> PgConnection::ExecScript(const QString& sql, QDeadlineTimer deadline) {
    lastSqlState_.clear();
    const Budget budget = Whole(deadline);
    if (Expected<void> connected = EnsureConnected(budget); !connected) {
        return connected;
    }
    return Simple(sql.toUtf8(), budget);
}

void PgConnection::Close() {
    Drop();
}

void PgConnection::Interrupt() {
    const std::uint64_t one = 1;
    // Only a counter at its maximum refuses a write: the wait is woken either way.
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        return;
    }
}

PgConnection::Budget PgConnection::Whole(QDeadlineTimer deadline) const {
    return {deadline, RemainingMs(deadline)};
}

Expected<void> PgConnection::EnsureConnected(const Budget& budget) {
    if (IsConnected()) {
        // A connection the server closed while it was idle (a restart, a terminated backend)
        // shows here, before anything is sent on it, and is simply made again.
        // Reading what is there takes one read for the server's farewell and one for the end
        // of the stream; a few more reads at most for notices that came in between.
        for (int read = 0; read < 4 && PQstatus(conn_) == CONNECTION_OK; ++read) {
            pollfd socket{PQsocket(conn_), POLLIN, 0};
            if (::poll(&socket, 1, 0) <= 0) {
                break;
            }
            (void)PQconsumeInput(conn_);
            (void)PQisBusy(conn_); // hands the farewell to the trace
        }
        if (PQstatus(conn_) == CONNECTION_OK && !farewell_) {
            return {};
        }
        CLogger log("PgConnection::EnsureConnected");
        log.Log(CLogger::kLevelMessage,
                "line database %s closed the connection while it was idle: connecting again",
                qUtf8Printable(Describe()));
    }
    return Open(budget);
}

Expected<void> PgConnection::Open(const Budget& budget) {
    Drop();
    Budget connecting = budget;
    const int limitSeconds = parsed_->connectTimeoutSeconds.value_or(kDefaultConnectTimeoutSeconds);
    const qint64 limitMs = qint64{limitSeconds} * 1000;
    if (limitSeconds > 0 && (budget.limitMs < 0 || limitMs < budget.limitMs)) {
        connecting = {QDeadlineTimer(limitMs), limitMs};
    }

    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (std::size_t i = 0; i < parsed_->keywords.size(); ++i) {
        keywords.push_back(parsed_->keywords[i].constData());
        values.push_back(parsed_->values[i].constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // Resolving a host name happens in here, synchronously: libpq has no asynchronous resolver,
    // so a resolver that does not answer holds this call past the deadline. The ledger calls
    // it on its worker thread, never on the event thread (hostaddr= skips the lookup).
    conn_ = PQconnectStartParams(keywords.data(), values.data(), 0);
    if (!conn_) {
        return Problem::Failed(
            Arg(pgproblem::kOtherError, Describe(), QString::fromUtf8(kOutOfMemory)));
    }
    PQsetNoticeReceiver(conn_, &PgConnection::OnNotice, this);
    // The server's refusal of the login then carries its SQLSTATE: "FATAL:  28000: ...".
    PQsetErrorVerbosity(conn_, PQERRORS_VERBOSE);
    PostgresPollingStatusType status =
        PQstatus(conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK) {
        if (status == PGRES_POLLING_FAILED) {
            return ConnectFailed();
        }
        if (Expected<void> ready =
                Wait(status == PGRES_POLLING_READING ? POLLIN : POLLOUT, connecting);
            !ready) {
            return ready;
        }
        status = PQconnectPoll(conn_);
    }
    PQsetErrorVerbosity(conn_, PQERRORS_DEFAULT);
    // Sending never blocks either: what the socket does not take is flushed while waiting.
    if (PQsetnonblocking(conn_, 1) != 0) {
        return SendFailed();
    }
    if (Expected<void> setUp = Simple(
            QString::fromUtf8(kSessionSetUp).arg(kSessionTimeoutSeconds * 1000).toUtf8(), budget);
        !setUp) {
        Drop();
        return setUp;
    }
    ++session_;
    return {};
}

Expected<std::vector<PgResult>> PgConnection::Run(const std::vector<PgStatement>& statements,
                                                  const Budget& budget) {
    for (const PgStatement& statement : statements) {
        const auto known = prepared_.find(statement.name);
        if (!statement.name.isEmpty() && known != prepared_.end() &&
            known->second != statement.sql) {
            return Problem::Failed(Arg(pgproblem::kOtherError, Describe(),
                                       Arg(kNameTwice, QString::fromUtf8(statement.name))));
        }
    }
    if (Expected<void> connected = EnsureConnected(budget); !connected) {
        return connected.Error();
    }
    Expected<std::vector<Step>> steps = Send(statements, budget);
    if (!steps) {
        return steps.Error();
    }
    return Collect(*steps, budget);
}

Expected<std::vector<PgConnection::Step>>
PgConnection::Send(const std::vector<PgStatement>& statements, const Budget& budget) {
    std::vector<Step> steps;
    std::set<QByteArray> preparing;
    if (!PQenterPipelineMode(conn_)) {
        return SendFailed();
    }
    for (const PgStatement& statement : statements) {
        const QByteArray sql = statement.sql.toUtf8();
        std::vector<QByteArray> texts;
        std::vector<const char*> values;
        texts.reserve(statement.params.size());
        for (const std::optional<QString>& param : statement.params) {
            texts.push_back(param ? param->toUtf8() : QByteArray());
            values.push_back(param ? texts.back().constData() : nullptr);
        }
        const int count = static_cast<int>(values.size());
        bool sent = true;
        if (statement.name.isEmpty()) {
            sent = PQsendQueryParams(conn_, sql.constData(), count, nullptr, values.data(), nullptr,
                                     nullptr, 0) != 0;
        } else {
            if (!prepared_.contains(statement.name) && !preparing.contains(statement.name)) {
                sent = PQsendPrepare(conn_, statement.name.constData(), sql.constData(), count,
                                     nullptr) != 0;
                steps.push_back({&statement, true});
                preparing.insert(statement.name);
            }
            sent = sent && PQsendQueryPrepared(conn_, statement.name.constData(), count,
                                               values.data(), nullptr, nullptr, 0) != 0;
        }
        if (!sent) {
            return SendFailed();
        }
        steps.push_back({&statement, false});
    }
    if (!PQpipelineSync(conn_)) {
        return SendFailed();
    }
    if (Expected<void> flushed = Flush(budget); !flushed) {
        return flushed.Error();
    }
    return steps;
}

Expected<std::vector<PgResult>> PgConnection::Collect(const std::vector<Step>& steps,
                                                      const Budget& budget) {
    std::vector<PgResult> results;
    std::optional<Problem> failure;
    for (const Step& step : steps) {
        Expected<PgResult> next = NextResult(budget);
        if (!next) {
            return next.Error();
        }
        PgResult result = std::move(*next);
        switch (PQresultStatus(result.result_)) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
        case PGRES_EMPTY_QUERY:
            if (step.prepares) {
                prepared_[step.statement->name] = step.statement->sql;
            } else {
                results.push_back(std::move(result));
            }
            break;
        case PGRES_PIPELINE_ABORTED: // skipped after the failure
            break;
        default: // an error, or something this connection does not speak (COPY)
            if (!failure) {
                failure = ResultProblem(result);
            }
            if (!IsConnected()) {
                return *failure;
            }
            break;
        }
        // Each step's results end with a null result.
        Expected<PgResult> end = NextResult(budget);
        if (!end) {
            return end.Error();
        }
        if (end->result_) {
            Problem problem = ResultProblem(*end);
            Drop();
            return failure.value_or(problem);
        }
    }
    Expected<PgResult> sync = NextResult(budget);
    if (!sync) {
        return sync.Error();
    }
    if (PQresultStatus(sync->result_) != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(conn_)) {
        Problem problem = ResultProblem(*sync);
        Drop();
        return failure.value_or(problem);
    }
    if (failure) {
        return *failure;
    }
    return results;
}

Expected<void> PgConnection::Simple(const QByteArray& sql, const Budget& budget) {
    if (!PQsendQuery(conn_, sql.constData())) {
        return SendFailed();
    }
    if (Expected<void> flushed = Flush(budget); !flushed) {
        return flushed;
    }
    std::optional<Problem> failure;
    for (;;) {
        Expected<PgResult> next = NextResult(budget);
        if (!next) {
            return next.Error();
        }
        if (!next->result_) {
            break;
        }
        const ExecStatusType status = PQresultStatus(next->result_);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ||
            status == PGRES_EMPTY_QUERY) {
            continue;
        }
        if (!failure) {
            failure = ResultProblem(*next);
        }
        if (!IsConnected()) {
            return *failure;
        }
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            Drop(); // the connection would wait for copy data
            return *failure;
        }
    }
    if (failure) {
        return *failure;
    }
    return {};
}

Expected<void> PgConnection::Wait(short events, const Budget& budget) {
    const int socket = PQsocket(conn_);
    if (socket < 0) {
        return SendFailed();
    }
    pollfd fds[2] = {{socket, events, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        const qint64 remaining = RemainingMs(budget.deadline);
        const int timeout =
            remaining < 0 ? -1 : static_cast<int>(std::min<qint64>(remaining, INT_MAX));
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            Drop();
            return Problem::Failed(Arg(pgproblem::kOtherError, Describe(), reason));
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            if (::read(wakeFd_, &count, sizeof count) < 0) {
                count = 0; // another wait took it first: cancelled all the same
            }
            Drop();
            return pgproblem::Cancelled(Describe());
        }
        if (fds[0].revents != 0) {
            return {};
        }
        if (budget.deadline.hasExpired()) {
            Drop();
            return pgproblem::NoAnswer(Describe(), budget.limitMs);
        }
    }
}

Expected<void> PgConnection::Flush(const Budget& budget) {
    for (;;) {
        const int flushed = PQflush(conn_);
        if (flushed == 0) {
            return {};
        }
        if (flushed < 0) {
            return SendFailed();
        }
        if (Expected<void> ready = Wait(POLLIN | POLLOUT, budget); !ready) {
            return ready;
        }
        // The server may be answering while we send: read, so that neither waits on the other.
        if (!PQconsumeInput(conn_)) {
            return SendFailed();
        }
    }
}

Expected<PgResult> PgConnection::NextResult(const Budget& budget) {
    while (PQisBusy(conn_)) {
        if (Expected<void> ready = Wait(POLLIN, budget); !ready) {
            return ready.Error();
        }
        // A broken connection makes PQisBusy() false and shows in the result.
        (void)PQconsumeInput(conn_);
    }
    return PgResult(PQgetResult(conn_));
}

Problem PgConnection::ResultProblem(const PgResult& result) {
    const char* state = PQresultErrorField(result.result_, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(result.result_, PG_DIAG_MESSAGE_PRIMARY);
    const char* message = primary ? primary : PQresultErrorMessage(result.result_);
    if (!*message && conn_) {
        message = PQerrorMessage(conn_);
    }
    const char* severity = PQresultErrorField(result.result_, PG_DIAG_SEVERITY_NONLOCALIZED);
    // FATAL: the server ends the session (terminated backend, shut-down, idle transaction).
    const bool ended =
        severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0);
    lastSqlState_ = state ? QByteArray(state) : QByteArray();
    if (ended || !IsConnected()) {
        Problem problem = pgproblem::ConnectionLost(Describe(), message);
        Drop();
        return problem;
    }
    if (state && primary) {
        if (lastSqlState_ == "26000") {
            prepared_.clear(); // someone deallocated our statements: prepare them again
        }
        return pgproblem::ServerError(Describe(), User(), lastSqlState_, QString::fromUtf8(primary),
                                      pgproblem::Phase::kSession);
    }
    return Problem::Failed(
        Arg(pgproblem::kOtherError, Describe(), pgproblem::FirstLine(QString::fromUtf8(message))));
}

Problem PgConnection::SendFailed() {
    const char* message = conn_ ? PQerrorMessage(conn_) : "";
    Problem problem = IsConnected()
                          ? Problem::Failed(Arg(pgproblem::kOtherError, Describe(),
                                                pgproblem::FirstLine(QString::fromUtf8(message))))
                          : pgproblem::ConnectionLost(Describe(), message);
    // Half a request may be on its way: only a new connection is in a known state.
    Drop();
    return problem;
}

Problem PgConnection::ConnectFailed() {
    const char* message = PQerrorMessage(conn_);
    lastSqlState_ = pgproblem::ParseConnectFailure(message).sqlState;
    Problem problem = pgproblem::ConnectFailed(Describe(), User(), message);
    Drop();
    return problem;
}

QString PgConnection::User() const {
    // libpq's default (the system user) when the string names none.
    const char* user = conn_ ? PQuser(conn_) : nullptr;
    return user && *user ? QString::fromUtf8(user) : parsed_->user;
}

void PgConnection::Drop() {
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    prepared_.clear();
    farewell_ = false;
}
