#include "ledger/record_store.h"

#include "ledger/sql_error_text.h"

#include "ledger/record_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

// Every column a row is read with, in RecordRow's order.
constexpr const char* kColumns =
    "id, attempt_id, time_utc, settled_utc, bench, topology_file, position, port_name, "
    "device_path, uuid, part_family, action, serial, scheme, serial_state, outcome, "
    "status_code, status_text, reason, serial_index, run_id, execution, process, line";

// Serial states of a number that a board may hold, or that is never to be used again.
constexpr const char* kHeldStates =
    "('reserved', 'programmed', 'quarantined', 'interrupted', 'skipped')";

// Three sums over the chosen rows: passed attempts, failed attempts, and counter-scheme numbers
// that are spent (programmed, quarantined, skipped or interrupted; reserved and given back ones
// are not counted). COALESCE turns the NULL sum over no rows into 0. The text ends in WHERE so
// each caller appends its own condition.
constexpr const char* kCountColumns =
    "SELECT "
    "COALESCE(SUM(CASE WHEN outcome = 'passed' THEN 1 ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN outcome = 'failed' THEN 1 ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN scheme <> '' AND serial_state IN "
    "('programmed', 'quarantined', 'skipped', 'interrupted') THEN 1 ELSE 0 END), 0) "
    "FROM attempts WHERE ";

// Qt looks connections up by name, so each store gets its own: the first is tessaro-record-0, the
// next tessaro-record-1. The counter is atomic, so stores opened from different threads never
// share a name.
QString UniqueConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("tessaro-record-%1").arg(next.fetch_add(1));
}

// Read once: it names this boot for as long as the process runs.
const QString& BootId() {
    // Empty when the file cannot be opened; that empty value then goes into ThisProcess and is
    // what MayStillRun compares against.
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
    // The tag is built by ThisProcess. Anything not in three parts, or written under another host
    // name, counts as possibly running, so its rows stay reserved.
    const QStringList parts = process.split(u'/');
    if (parts.size() != 3 || parts[0] != QSysInfo::machineHostName()) {
        return true; // another machine's process: not ours to judge
    }
    // A different boot id means the machine restarted after the row was written, so that process
    // is gone whatever its pid.
    if (parts[1] != BootId()) {
        return false;
    }
    bool ok = false;
    const qint64 pid = parts[2].toLongLong(&ok);
    if (!ok || pid <= 0) {
        return false;
    }
    // Signal 0 only checks that the process exists: success, or EPERM (it exists but cannot be
    // signalled by this user), means a process with that pid runs now.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The record's texts are never NULL.
QVariant Text(const QString& value) {
    // A null QString would bind as SQL NULL and fail the NOT NULL text columns; an empty string
    // binds as ''.
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QVariant OptionalInt(const std::optional<qint64>& value) {
    // A null QVariant of a known type binds as SQL NULL, which is what serial_index holds when
    // there is no index.
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

Problem QueryProblem(const QSqlQuery& query) {
    return Problem::Failed(SqlErrorText(query.lastError()));
}

Expected<void> Exec(QSqlQuery& query) {
    if (query.exec()) {
        return {};
    }
    return QueryProblem(query);
}

// Reads in the exact order of kColumns, so a column added to one must be added to the other at the
// same place. A NULL status_code or serial_index stays an unset optional rather than becoming 0.
RecordRow ReadRow(const QSqlQuery& query) {
    RecordRow row;
    int c = 0;
    row.id = query.value(c++).toLongLong();
    row.attemptId = query.value(c++).toString();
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
    if (const QVariant code = query.value(c++); !code.isNull()) {
        row.statusCode = code.toInt();
    }
    row.statusText = query.value(c++).toString();
    row.reason = query.value(c++).toString();
    if (const QVariant index = query.value(c++); !index.isNull()) {
        row.serialIndex = index.toLongLong();
    }
    row.runId = query.value(c++).toString();
    row.execution = query.value(c++).toString();
    row.process = query.value(c++).toString();
    row.line = query.value(c++).toString();
    return row;
}

// Each condition is added under the same test BindRange uses, so every placeholder in the text
// gets a value and no unused one is bound. A bound with no text leaves that end open; with no
// conditions at all, 1 = 1 keeps the WHERE clause valid.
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

// An aggregate without GROUP BY gives one row even when no rows match, and the COALESCE in
// kCountColumns makes its sums 0 then.
Expected<OutcomeCounts> ReadCounts(QSqlQuery& query) {
    if (!query.exec() || !query.next()) {
        return QueryProblem(query);
    }
    OutcomeCounts counts;
    counts.passed = query.value(0).toInt();
    counts.failed = query.value(1).toInt();
    counts.serialsUsed = query.value(2).toInt();
    return counts;
}

// Collects every result row through ReadRow; a failing exec gives the driver's error instead of
// rows.
Expected<std::vector<RecordRow>> ReadRows(QSqlQuery& query) {
    if (!query.exec()) {
        return QueryProblem(query);
    }
    std::vector<RecordRow> rows;
    while (query.next()) {
        rows.push_back(ReadRow(query));
    }
    return rows;
}

} // namespace

// The tag joins host name, boot id and pid with slashes, for example a pid of 4242 ends it in
// /4242; MayStillRun splits it on '/' again.
QString ThisProcess() {
    // Every row this process writes carries it: worked out once, not per row.
    static const QString process = QStringLiteral("%1/%2/%3")
                                       .arg(QSysInfo::machineHostName(), BootId())
                                       .arg(static_cast<qint64>(::getpid()));
    return process;
}

RecordStore::RecordStore(QString path, QString connection)
    : path_(std::move(path)), connection_(std::move(connection)) {}

// The handle is scoped so it is released before removeDatabase, which Qt refuses to do cleanly
// while a QSqlDatabase copy still exists. Open relies on this destructor to remove the connection
// when Prepare fails.
RecordStore::~RecordStore() {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

Expected<std::unique_ptr<RecordStore>> RecordStore::Open(const QString& path,
                                                         std::chrono::milliseconds deadline) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        return Problem::Failed(QStringLiteral("the Qt SQLite driver is not installed"));
    }
    const QFileInfo info(path);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        return Problem::Failed(QStringLiteral("cannot make the folder %1")
                                   .arg(QDir::toNativeSeparators(info.absolutePath())));
    }
    // The store is built before the connection is added, so any failure from here on returns
    // through its destructor, which closes and removes the connection. path_ keeps the
    // native-separator form, while the driver is given the absolute path.
    std::unique_ptr<RecordStore> store(
        new RecordStore(QDir::toNativeSeparators(info.absoluteFilePath()), UniqueConnectionName()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), store->connection_);
        db.setDatabaseName(info.absoluteFilePath());
    }
    if (Expected<void> prepared = store->Prepare(deadline); !prepared) {
        return prepared.Error();
    }
    return store;
}

Expected<void> RecordStore::Prepare(std::chrono::milliseconds deadline) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.open()) {
        return Problem::Failed(SqlErrorText(db.lastError()));
    }
    QSqlQuery query(db);
    // Another copy of the tool writing a row is waited for, up to the deadline. WAL keeps a
    // committed row through a crash of the process at the cost of one write, not a sync per
    // row; readers never wait for the writer.
    const QStringList statements = {
        QStringLiteral("PRAGMA busy_timeout = %1").arg(deadline.count()),
        QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("PRAGMA synchronous = NORMAL"),
    };
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            return QueryProblem(query);
        }
    }
    query.finish();
    return recordschema::Ensure(db);
}

// BEGIN IMMEDIATE takes the write lock before the work reads anything, so a value it reads, such
// as a scheme's next value, cannot change before it writes. The Writer is made on the same
// connection, so its statements join this transaction.
Expected<void> RecordStore::Write(const std::function<Expected<void>(Writer&)>& work) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery control(db);
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return QueryProblem(control);
    }
    Writer writer(db);
    Expected<void> done = work(writer);
    // Commits only when the work succeeded; a failed work or a failed COMMIT both roll back, so
    // the file never keeps part of a write.
    if (done && !control.exec(QStringLiteral("COMMIT"))) {
        done = QueryProblem(control);
    }
    if (!done) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    }
    return done;
}

// Inserts a row, or settles the existing one with the same non-empty attempt id. The conflict
// target repeats the partial index's WHERE, so rows with an empty attempt id never match and are
// always inserted. On conflict only the settlement columns change: an empty serial keeps the
// stored one, a NULL serial_index keeps the stored index, and version grows by one so the row
// counts as waiting again. A new row starts at version 1 and forwarded_version 0, so one with a
// line is waiting to be sent.
Expected<void> RecordStore::Writer::Put(const RecordRow& row) {
    QSqlQuery query(db_);
    query.prepare(QStringLiteral(
        "INSERT INTO attempts (attempt_id, time_utc, settled_utc, bench, topology_file, position, "
        "port_name, device_path, uuid, part_family, action, serial, scheme, serial_state, "
        "outcome, status_code, status_text, reason, serial_index, run_id, execution, process, "
        "line, forwarded_version) VALUES (:attempt, :time, :settled, :bench, :topology, "
        ":position, :port, :path, :uuid, :family, :action, :serial, :scheme, :serialState, "
        ":outcome, :code, :statusText, :reason, :index, :run, :execution, :process, :line, 0) "
        "ON CONFLICT (attempt_id) WHERE attempt_id <> '' DO UPDATE SET "
        "settled_utc = excluded.settled_utc, outcome = excluded.outcome, "
        "serial_state = excluded.serial_state, status_code = excluded.status_code, "
        "status_text = excluded.status_text, reason = excluded.reason, "
        "serial = CASE WHEN excluded.serial = '' THEN serial ELSE excluded.serial END, "
        "serial_index = COALESCE(excluded.serial_index, serial_index), "
        "version = version + 1"));
    query.bindValue(QStringLiteral(":attempt"), Text(row.attemptId));
    query.bindValue(QStringLiteral(":time"), Text(row.timeUtc));
    query.bindValue(QStringLiteral(":settled"), Text(row.settledUtc));
    query.bindValue(QStringLiteral(":bench"), Text(row.bench));
    query.bindValue(QStringLiteral(":topology"), Text(row.topologyFile));
    query.bindValue(QStringLiteral(":position"), Text(row.attempt.position));
    query.bindValue(QStringLiteral(":port"), Text(row.attempt.portName));
    query.bindValue(QStringLiteral(":path"), Text(row.attempt.devicePath));
    query.bindValue(QStringLiteral(":uuid"), Text(row.attempt.uuid));
    query.bindValue(QStringLiteral(":family"), Text(row.attempt.partFamily));
    query.bindValue(QStringLiteral(":action"), Text(row.attempt.action));
    query.bindValue(QStringLiteral(":serial"), Text(row.serial));
    query.bindValue(QStringLiteral(":scheme"), Text(row.scheme));
    query.bindValue(QStringLiteral(":serialState"), Text(row.serialState));
    query.bindValue(QStringLiteral(":outcome"), Text(row.outcome));
    query.bindValue(QStringLiteral(":code"), row.statusCode ? QVariant(*row.statusCode)
                                                            : QVariant(QMetaType(QMetaType::Int)));
    query.bindValue(QStringLiteral(":statusText"), Text(row.statusText));
    query.bindValue(QStringLiteral(":reason"), Text(row.reason));
    query.bindValue(QStringLiteral(":index"), OptionalInt(row.serialIndex));
    query.bindValue(QStringLiteral(":run"), Text(row.runId));
    query.bindValue(QStringLiteral(":execution"), Text(row.execution));
    query.bindValue(QStringLiteral(":process"), Text(row.process));
    query.bindValue(QStringLiteral(":line"), Text(row.line));
    return Exec(query);
}

// An empty optional means the bench has not counted this scheme yet; a stored one gives the first
// value seen and the counter after the last recorded number.
Expected<std::optional<SchemeProgress>> RecordStore::Writer::Scheme(const QString& scheme) {
    QSqlQuery query(db_);
    query.prepare(QStringLiteral(
        "SELECT first_value, next_value FROM serial_schemes WHERE scheme = :scheme"));
    query.bindValue(QStringLiteral(":scheme"), scheme);
    if (!query.exec()) {
        return QueryProblem(query);
    }
    if (!query.next()) {
        return std::optional<SchemeProgress>();
    }
    return std::optional<SchemeProgress>(
        SchemeProgress{scheme, query.value(0).toString(), query.value(1).toString()});
}

// On a second call for a scheme only next_value changes; first_value and created_utc keep what the
// first insert wrote.
Expected<void> RecordStore::Writer::PutScheme(const SchemeProgress& progress,
                                              const QString& nowUtc) {
    QSqlQuery query(db_);
    query.prepare(QStringLiteral(
        "INSERT INTO serial_schemes (scheme, first_value, next_value, created_utc) VALUES "
        "(:scheme, :first, :next, :time) ON CONFLICT (scheme) DO UPDATE SET "
        "next_value = excluded.next_value"));
    query.bindValue(QStringLiteral(":scheme"), progress.scheme);
    query.bindValue(QStringLiteral(":first"), progress.firstValue);
    query.bindValue(QStringLiteral(":next"), progress.nextValue);
    query.bindValue(QStringLiteral(":time"), nowUtc);
    return Exec(query);
}

// Gaps are only ever appended; SerialTaken treats each as the span from first_value up to, not
// including, end_value.
Expected<void> RecordStore::Writer::AddGap(const SerialGap& gap) {
    QSqlQuery query(db_);
    query.prepare(QStringLiteral(
        "INSERT INTO serial_gaps (scheme, first_value, end_value, reason, time_utc, bench) "
        "VALUES (:scheme, :first, :end, :reason, :time, :bench)"));
    query.bindValue(QStringLiteral(":scheme"), gap.scheme);
    query.bindValue(QStringLiteral(":first"), gap.firstValue);
    query.bindValue(QStringLiteral(":end"), gap.endValue);
    query.bindValue(QStringLiteral(":reason"), gap.reason);
    query.bindValue(QStringLiteral(":time"), gap.timeUtc);
    query.bindValue(QStringLiteral(":bench"), Text(gap.bench));
    return Exec(query);
}

// Process tags are collected in full before any row changes, and rows of processes that may still
// run stay reserved. A row with neither serial nor scheme gets an empty serial_state; any other
// becomes interrupted, which SerialTaken treats as held. Returns the number of rows changed,
// summed over the processes.
Expected<int> RecordStore::Writer::MarkInterrupted(const QString& bench, const QString& nowUtc) {
    QSqlQuery owners(db_);
    owners.prepare(QStringLiteral(
        "SELECT DISTINCT process FROM attempts WHERE bench = :bench AND outcome = 'reserved'"));
    owners.bindValue(QStringLiteral(":bench"), Text(bench));
    if (!owners.exec()) {
        return QueryProblem(owners);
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
        QSqlQuery mark(db_);
        mark.prepare(QStringLiteral(
            "UPDATE attempts SET outcome = 'interrupted', settled_utc = :settled, reason = "
            ":reason, serial_state = CASE WHEN serial = '' AND scheme = '' THEN '' ELSE "
            "'interrupted' END, version = version + 1 WHERE bench = :bench AND outcome = "
            "'reserved' AND process = :process"));
        mark.bindValue(QStringLiteral(":settled"), nowUtc);
        mark.bindValue(QStringLiteral(":reason"), QString::fromLatin1(skipreason::kProcessKilled));
        mark.bindValue(QStringLiteral(":bench"), bench);
        mark.bindValue(QStringLiteral(":process"), process);
        if (!mark.exec()) {
            return QueryProblem(mark);
        }
        marked += mark.numRowsAffected();
    }
    return marked;
}

// Prepared once and rebound per pair. forwarded_version only moves up: a row already at 3 is left
// alone by a pair carrying 2. If the row changed after it was read, its version is above the one
// sent and it stays waiting.
Expected<void>
RecordStore::Writer::MarkForwarded(const std::vector<std::pair<QString, qint64>>& rows) {
    QSqlQuery query(db_);
    query.prepare(QStringLiteral(
        "UPDATE attempts SET forwarded_version = :version WHERE attempt_id = :attempt AND "
        "forwarded_version < :version"));
    for (const auto& [attempt, version] : rows) {
        query.bindValue(QStringLiteral(":version"), version);
        query.bindValue(QStringLiteral(":attempt"), attempt);
        if (Expected<void> done = Exec(query); !done) {
            return done;
        }
    }
    return {};
}

// A number is taken when a row of the scheme holds that serial in a held state (given back and not
// used leave it free) or when a gap of the scheme covers value. For example, value 1A lies in a
// gap from F to 100, since F is shorter and 100 longer; an end_value of DONE leaves a gap open
// above.
Expected<bool> RecordStore::SerialTaken(const QString& scheme, const QString& serial,
                                        const QString& value) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // Counter values order by length first, then character by character (0-9 before A-F, as
    // the bytes compare): a gap holds what lies from its first value up to its end.
    query.prepare(
        QStringLiteral(
            "SELECT 1 FROM attempts WHERE scheme = :scheme AND serial = :serial AND serial_state "
            "IN "
            "%1 UNION ALL SELECT 1 FROM serial_gaps WHERE scheme = :scheme AND "
            "(length(first_value) "
            "< length(:value) OR (length(first_value) = length(:value) AND first_value <= :value)) "
            "AND (end_value = 'DONE' OR length(end_value) > length(:value) OR (length(end_value) = "
            "length(:value) AND end_value > :value)) LIMIT 1")
            .arg(QString::fromLatin1(kHeldStates)));
    query.bindValue(QStringLiteral(":scheme"), scheme);
    query.bindValue(QStringLiteral(":serial"), serial);
    query.bindValue(QStringLiteral(":value"), value);
    if (!query.exec()) {
        return QueryProblem(query);
    }
    return query.next();
}

// kCountColumns ends in WHERE, so the run condition completes the query.
Expected<OutcomeCounts> RecordStore::CountRun(const QString& runId) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QString::fromLatin1(kCountColumns) + QStringLiteral("run_id = :run"));
    query.bindValue(QStringLiteral(":run"), runId);
    return ReadCounts(query);
}

Expected<OutcomeCounts> RecordStore::CountRange(const RecordRange& range) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QString::fromLatin1(kCountColumns) + Where(range));
    BindRange(query, range);
    return ReadCounts(query);
}

// Forward-only skips caching the result for scrolling; rows come in insertion order by id.
Expected<std::vector<RecordRow>> RecordStore::Rows(const RecordRange& range) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM attempts WHERE %2 ORDER BY id")
                      .arg(QString::fromLatin1(kColumns), Where(range)));
    BindRange(query, range);
    return ReadRows(query);
}

// Every row of the scheme in insertion order, whatever its outcome or serial state.
Expected<std::vector<RecordRow>> RecordStore::SchemeRows(const QString& scheme) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM attempts WHERE scheme = :scheme ORDER BY id")
                      .arg(QString::fromLatin1(kColumns)));
    query.bindValue(QStringLiteral(":scheme"), scheme);
    return ReadRows(query);
}

// Every scheme the bench counts, ordered by name.
Expected<std::vector<SchemeProgress>> RecordStore::Schemes() {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (!query.exec(QStringLiteral(
            "SELECT scheme, first_value, next_value FROM serial_schemes ORDER BY scheme"))) {
        return QueryProblem(query);
    }
    std::vector<SchemeProgress> schemes;
    while (query.next()) {
        schemes.push_back(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    }
    return schemes;
}

// Every gap in the order it was added.
Expected<std::vector<SerialGap>> RecordStore::Gaps() {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (!query.exec(QStringLiteral("SELECT scheme, first_value, end_value, reason, time_utc, "
                                   "bench FROM serial_gaps ORDER BY id"))) {
        return QueryProblem(query);
    }
    std::vector<SerialGap> gaps;
    while (query.next()) {
        SerialGap gap;
        gap.scheme = query.value(0).toString();
        gap.firstValue = query.value(1).toString();
        gap.endValue = query.value(2).toString();
        gap.reason = query.value(3).toString();
        gap.timeUtc = query.value(4).toString();
        gap.bench = query.value(5).toString();
        gaps.push_back(std::move(gap));
    }
    return gaps;
}

// Rows for this line whose latest change the line has not acknowledged, oldest first, at most
// limit of them. The version is read with the row so MarkForwarded records exactly the change that
// was sent; it sits at index 24, right after kColumns' 24 columns (0 to 23).
Expected<std::vector<RowToForward>> RecordStore::RowsToForward(const QString& line, int limit) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1, version FROM attempts WHERE line = :line AND "
                                 "forwarded_version < version ORDER BY id LIMIT :limit")
                      .arg(QString::fromLatin1(kColumns)));
    query.bindValue(QStringLiteral(":line"), line);
    query.bindValue(QStringLiteral(":limit"), limit);
    if (!query.exec()) {
        return QueryProblem(query);
    }
    std::vector<RowToForward> rows;
    while (query.next()) {
        rows.push_back({ReadRow(query), query.value(24).toLongLong()});
    }
    return rows;
}

// Counts rows with the same test as RowsToForward, without the limit.
Expected<int> RecordStore::RowsWaiting(const QString& line) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QStringLiteral(
        "SELECT COUNT(*) FROM attempts WHERE line = :line AND forwarded_version < version"));
    query.bindValue(QStringLiteral(":line"), line);
    if (!query.exec() || !query.next()) {
        return QueryProblem(query);
    }
    return query.value(0).toInt();
}
