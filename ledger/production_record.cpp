/*
 * Keeps the attempts table through a SqlConnection. Reserve inserts a row and returns its id,
 * Settle later completes that row by id, and MarkInterrupted settles rows still reserved by
 * host/boot/pid processes that can no longer be running. CountRun, CountRange and Rows read the
 * table back. Every operation first asks Ready for the database and, if that fails, returns at
 * once with the reason in `problem`. Range queries take their WHERE text from Where and their
 * values from BindRange, and both must pick the same conditions.
 */
#include "ledger/production_record.h"

#include "ledger/attempt_sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

// Rows reads these columns by position, so their order must match the sequence of reads there, one
// for one.
constexpr const char* kColumns =
    "id, time_utc, settled_utc, bench, topology_file, position, port_name, device_path, uuid, "
    "part_family, action, serial, scheme, serial_state, outcome, status_code, status_text, "
    "run_id, execution, process";

// Read once: it names this boot for as long as the process runs.
const QString& BootId() {
    // This text is empty when the file cannot be opened.
    static const QString id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed())
                                              : QString();
    }();
    return id;
}

// Whether the process named host/boot/pid may still be running: certainly not when it ran
// on this host before the last boot, or when no such process exists now.
bool MayStillRun(const QString& process) {
    // The text has the form ThisProcess builds. Anything without exactly three parts, or naming
    // another host, is kept reserved.
    const QStringList parts = process.split(u'/');
    if (parts.size() != 3 || parts[0] != QSysInfo::machineHostName()) {
        return true; // another machine's process: not ours to judge
    }
    // A different boot id means the machine restarted since that process wrote its rows.
    if (parts[1] != BootId()) {
        return false;
    }
    bool ok = false;
    const qint64 pid = parts[2].toLongLong(&ok);
    if (!ok || pid <= 0) {
        return false;
    }
    // Signal 0 sends nothing and only checks that the pid exists. EPERM means it exists under
    // another user, so that also counts as possibly running.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Sets the reason and returns false in one statement, for early returns.
bool Fail(QString* problem, const QString& text) {
    *problem = text;
    return false;
}

// A bound of a range as the record writes times. Times are written with four-digit years, so
// a bound outside years 1 to 9999 (the day after 9999-12-31, or the first days of year 1 east
// of UTC) has no text; every written time lies on its side and that end stays open.
std::optional<QString> BoundText(const QDateTime& time) {
    // The check runs after conversion to UTC because the written times are UTC. For example, local
    // year 1 at 00:30 east of UTC becomes year 0 and gives no text.
    const QDateTime utc = time.toUTC();
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999) {
        return std::nullopt;
    }
    return utc.toString(Qt::ISODateWithMs);
}

// It uses the same BoundText and bench tests as BindRange, so every placeholder written here gets
// bound there. With no conditions it gives "1 = 1", so the text still completes the "WHERE "
// before it.
QString Where(const RecordRange& range) {
    QStringList conditions;
    if (BoundText(range.fromUtc)) {
        conditions.push_back(QStringLiteral("time_utc >= :from"));
    }
    if (BoundText(range.toUtc)) {
        conditions.push_back(QStringLiteral("time_utc < :to"));
    }
    if (!range.bench.isEmpty()) {
        conditions.push_back(QStringLiteral("bench = :bench"));
    }
    return conditions.isEmpty() ? QStringLiteral("1 = 1")
                                : conditions.join(QStringLiteral(" AND "));
}

void BindRange(QSqlQuery& query, const RecordRange& range) {
    if (const std::optional<QString> from = BoundText(range.fromUtc)) {
        query.bindValue(QStringLiteral(":from"), *from);
    }
    if (const std::optional<QString> to = BoundText(range.toUtc)) {
        query.bindValue(QStringLiteral(":to"), *to);
    }
    if (!range.bench.isEmpty()) {
        query.bindValue(QStringLiteral(":bench"), range.bench);
    }
}

// The text ends in "WHERE " for the caller to append a condition. COALESCE turns the NULL that SUM
// gives over zero rows into 0. A serial counts as used only when the row has a scheme and its
// state is programmed, skipped or interrupted.
const char* kCountColumns = "SELECT "
                            "COALESCE(SUM(CASE WHEN outcome = 'passed' THEN 1 ELSE 0 END), 0), "
                            "COALESCE(SUM(CASE WHEN outcome = 'failed' THEN 1 ELSE 0 END), 0), "
                            "COALESCE(SUM(CASE WHEN scheme <> '' AND serial_state IN "
                            "('programmed', 'skipped', 'interrupted') THEN 1 ELSE 0 END), 0) "
                            "FROM attempts WHERE ";

// An aggregate query always yields one row, so a failed exec or next() is treated as an error.
std::optional<OutcomeCounts> ReadCounts(QSqlQuery& query, QString* problem) {
    if (!query.exec() || !query.next()) {
        *problem = query.lastError().text();
        return std::nullopt;
    }
    OutcomeCounts counts;
    counts.passed = query.value(0).toInt();
    counts.failed = query.value(1).toInt();
    counts.serialsUsed = query.value(2).toInt();
    return counts;
}

} // namespace

// Both ends are local midnights converted to UTC, so a day that crosses a daylight-saving change
// spans 23 or 25 hours. With first equal to last the range is that one local day.
RecordRange LocalDays(const QDate& first, const QDate& last, const QString& bench) {
    return RecordRange{QDateTime(first, QTime(0, 0)).toUTC(),
                       QDateTime(last.addDays(1), QTime(0, 0)).toUTC(), bench};
}

ProductionRecord::ProductionRecord(std::unique_ptr<SqlConnection> connection)
    : connection_(std::move(connection)) {}

ProductionRecord::~ProductionRecord() = default;

QString ProductionRecord::Describe() const {
    return connection_->Describe();
}

bool ProductionRecord::IsLine() const {
    return connection_->IsLine();
}

bool ProductionRecord::Ready(QSqlDatabase& db, QString* problem) {
    return connection_->Db(db, problem);
}

// A throwaway handle, used only for the check Ready makes.
bool ProductionRecord::Reachable(QString* problem) {
    QSqlDatabase db;
    return Ready(db, problem);
}

// Uses the same host/boot/pid form that MayStillRun splits on '/'.
QString ProductionRecord::ThisProcess() {
    // Every row this process writes carries it: worked out once, not per row.
    static const QString process = QStringLiteral("%1/%2/%3")
                                       .arg(QSysInfo::machineHostName(), BootId())
                                       .arg(static_cast<qint64>(::getpid()));
    return process;
}

QString ProductionRecord::NowUtc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Unlike OpenLine, this checks reachability at once, so a file that cannot be opened or prepared
// fails here.
std::unique_ptr<ProductionRecord> ProductionRecord::OpenFile(const QString& path,
                                                             QString* problem) {
    std::unique_ptr<SqlConnection> connection = SqlConnection::OpenFile(path, problem);
    if (connection == nullptr) {
        return nullptr;
    }
    std::unique_ptr<ProductionRecord> record(new ProductionRecord(std::move(connection)));
    if (!record->Reachable(problem)) {
        return nullptr;
    }
    return record;
}

std::unique_ptr<ProductionRecord> ProductionRecord::OpenLine(const QString& connectionString,
                                                             QString* problem) {
    std::unique_ptr<SqlConnection> connection = SqlConnection::ForLine(connectionString, problem);
    if (connection == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<ProductionRecord>(new ProductionRecord(std::move(connection)));
}

// The serial placeholder is handed to attemptsql::Values and bound after attemptsql::Bind.
// RETURNING makes the new id a result row, so a missing row counts as a failure.
std::optional<qint64> ProductionRecord::Reserve(const RecordRow& row, QString* problem) {
    QSqlDatabase db;
    if (!Ready(db, problem)) {
        return std::nullopt;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO attempts (%1) VALUES (%2) RETURNING id")
                      .arg(attemptsql::Columns(), attemptsql::Values(QStringLiteral(":serial"))));
    attemptsql::Bind(query, row);
    query.bindValue(QStringLiteral(":serial"), attemptsql::Text(row.serial));
    if (!query.exec() || !query.next()) {
        *problem = query.lastError().text();
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

// When there is no status code, a null Int variant is bound so the column gets NULL. An id that
// matches no row still succeeds and changes nothing.
bool ProductionRecord::Settle(qint64 id, const QString& outcome, const QString& serialState,
                              std::optional<int> statusCode, const QString& statusText,
                              QString* problem) {
    QSqlDatabase db;
    if (!Ready(db, problem)) {
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "UPDATE attempts SET settled_utc = :settled, outcome = :outcome, serial_state = :state, "
        "status_code = :code, status_text = :text WHERE id = :id"));
    query.bindValue(QStringLiteral(":settled"), NowUtc());
    query.bindValue(QStringLiteral(":outcome"), attemptsql::Text(outcome));
    query.bindValue(QStringLiteral(":state"), attemptsql::Text(serialState));
    query.bindValue(QStringLiteral(":code"),
                    statusCode ? QVariant(*statusCode) : QVariant(QMetaType(QMetaType::Int)));
    query.bindValue(QStringLiteral(":text"), attemptsql::Text(statusText));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec()) {
        return Fail(problem, query.lastError().text());
    }
    return true;
}

// Whether a process is gone is decided here with kill, not in SQL. So the distinct owners are
// listed first, and then each gone owner's reserved rows are updated. If one update fails, the
// earlier ones stay written and no count is returned.
std::optional<int> ProductionRecord::MarkInterrupted(const QString& bench, QString* problem) {
    QSqlDatabase db;
    if (!Ready(db, problem)) {
        return std::nullopt;
    }
    QSqlQuery owners(db);
    owners.prepare(QStringLiteral(
        "SELECT DISTINCT process FROM attempts WHERE bench = :bench AND outcome = 'reserved'"));
    owners.bindValue(QStringLiteral(":bench"), attemptsql::Text(bench));
    if (!owners.exec()) {
        *problem = owners.lastError().text();
        return std::nullopt;
    }
    QStringList gone;
    while (owners.next()) {
        const QString process = owners.value(0).toString();
        if (!MayStillRun(process)) {
            gone.push_back(process);
        }
    }
    int marked = 0;
    for (const QString& process : gone) {
        QSqlQuery mark(db);
        // Rows with no serial keep an empty serial state. The others get 'interrupted', which
        // kCountColumns counts as a used serial.
        mark.prepare(
            QStringLiteral("UPDATE attempts SET outcome = 'interrupted', settled_utc = :settled, "
                           "serial_state = CASE WHEN serial = '' THEN '' ELSE 'interrupted' END "
                           "WHERE bench = :bench AND outcome = 'reserved' AND process = :process"));
        mark.bindValue(QStringLiteral(":settled"), NowUtc());
        mark.bindValue(QStringLiteral(":bench"), bench);
        mark.bindValue(QStringLiteral(":process"), process);
        if (!mark.exec()) {
            *problem = mark.lastError().text();
            return std::nullopt;
        }
        marked += mark.numRowsAffected();
    }
    return marked;
}

std::optional<OutcomeCounts> ProductionRecord::CountRun(const QString& runId, QString* problem) {
    QSqlDatabase db;
    if (!Ready(db, problem)) {
        return std::nullopt;
    }
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(kCountColumns) + QStringLiteral("run_id = :run"));
    query.bindValue(QStringLiteral(":run"), runId);
    return ReadCounts(query, problem);
}

std::optional<OutcomeCounts> ProductionRecord::CountRange(const RecordRange& range,
                                                          QString* problem) {
    QSqlDatabase db;
    if (!Ready(db, problem)) {
        return std::nullopt;
    }
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(kCountColumns) + Where(range));
    BindRange(query, range);
    return ReadCounts(query, problem);
}

// Each row is read once in id order, so a forward-only query is enough. A NULL status_code leaves
// statusCode unset.
std::optional<std::vector<RecordRow>> ProductionRecord::Rows(const RecordRange& range,
                                                             QString* problem) {
    QSqlDatabase db;
    if (!Ready(db, problem)) {
        return std::nullopt;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM attempts WHERE %2 ORDER BY id")
                      .arg(QString::fromLatin1(kColumns), Where(range)));
    BindRange(query, range);
    if (!query.exec()) {
        *problem = query.lastError().text();
        return std::nullopt;
    }
    std::vector<RecordRow> rows;
    while (query.next()) {
        RecordRow row;
        int c = 0;
        row.id = query.value(c++).toLongLong();
        row.timeUtc = query.value(c++).toString();
        row.settledUtc = query.value(c++).toString();
        row.bench = query.value(c++).toString();
        row.topologyFile = query.value(c++).toString();
        row.attempt.position = query.value(c++).toString();
        row.attempt.portName = query.value(c++).toString();
        row.attempt.devicePath = query.value(c++).toString();
        row.attempt.uuid = query.value(c++).toString();
        row.attempt.partFamily = query.value(c++).toString();
        row.attempt.action = query.value(c++).toString();
        row.serial = query.value(c++).toString();
        row.scheme = query.value(c++).toString();
        row.serialState = query.value(c++).toString();
        row.outcome = query.value(c++).toString();
        const QVariant code = query.value(c++);
        if (!code.isNull()) {
            row.statusCode = code.toInt();
        }
        row.statusText = query.value(c++).toString();
        row.runId = query.value(c++).toString();
        row.execution = query.value(c++).toString();
        row.process = query.value(c++).toString();
        rows.push_back(std::move(row));
    }
    return rows;
}
