/*
 * Serves one bench's calls against the line's PostgreSQL database through a shared PgConnection.
 * Hand-outs wait in a queue that is pumped in order. Each try connects and checks the schema once
 * per session, makes the scheme's counter if needed, draws a number in a transaction and commits
 * it with the reserved attempt row. Any call the line does not answer makes the link silent, which
 * is told once, and starts a single-shot retry that reconnects and pumps again. Forwarded rows are
 * upserted, and numbers given back go into the scheme's pool; checks before a start, counter
 * mirroring, counts and accounting read the same tables. Each public method runs its work at once
 * and calls `done` before it returns.
 */
#include "ledger/line_link.h"

#include "ledger/line_schema.h"
#include "ledger/pg_connection.h"
#include "ledger/topology_counters.h"
#include "log/logger.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"
#include "topology/topology_counter_file.h"

#include <QSet>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <limits>

#include <sys/types.h>

namespace {

// Every column a row is read with, in RecordRow's order (the line keeps no forwarding state).
constexpr const char* kColumns =
    "id, attempt_id, time_utc, settled_utc, bench, topology_file, position, port_name, "
    "device_path, uuid, part_family, action, serial, scheme, serial_state, outcome, "
    "status_code, status_text, reason, serial_index, run_id, execution, process";

// kColumns without id, so the database assigns it; the 22 names pair in order with $1..$22 of
// kInsertValues and with RowParams.
constexpr const char* kInsertColumns =
    "attempt_id, time_utc, settled_utc, bench, topology_file, position, port_name, "
    "device_path, uuid, part_family, action, serial, scheme, serial_state, outcome, "
    "status_code, status_text, reason, serial_index, run_id, execution, process";
// Every parameter travels as text, so the two non-text columns are cast here: $16 is the status
// code and $19 the serial index.
constexpr const char* kInsertValues =
    "$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16::integer, $17, $18, "
    "$19::bigint, $20, $21, $22";

// kCannotReach is chosen for a line that does not answer, kCannotUse for any other problem; %1 is
// the line's description, %2 the problem's text.
constexpr const char* kCannotReach = "Cannot reach the line database %1: %2";
constexpr const char* kCannotUse = "Cannot use the line database %1: %2";
// %1 is the position of this bench's scheme, %2 the key of the line's scheme it overlaps, %3 the
// line.
constexpr const char* kLineSchemesOverlap =
    "The serial scheme of %1 overlaps the scheme %2 of the line database %3: the same number "
    "could go onto two boards.\nGive it another prefix or range before Programming";

// A null string is bound as an empty string, not SQL NULL, so text columns hold '' for nothing;
// the upsert in Forward tests $12 = '' and $13 <> '' on that basis.
std::optional<QString> Text(const QString& value) {
    return value.isNull() ? std::optional<QString>(QStringLiteral("")) : value;
}

// An absent value binds as SQL NULL, a present one as its decimal text, e.g. 42 as "42".
std::optional<QString> Number(std::optional<qint64> value) {
    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

// The parameters of kInsertValues for `row`.
PgParams RowParams(const RecordRow& row) {
    // The order here fixes the $n the SQL uses: $3 settled time, $4 bench, $12 serial, $13 scheme,
    // $14 serial state, $15 outcome, $16 status code, $19 serial index. A missing status code
    // binds as NULL.
    return {Text(row.attemptId),
            Text(row.timeUtc),
            Text(row.settledUtc),
            Text(row.bench),
            Text(row.topologyFile),
            Text(row.attempt.position),
            Text(row.attempt.portName),
            Text(row.attempt.devicePath),
            Text(row.attempt.uuid),
            Text(row.attempt.partFamily),
            Text(row.attempt.action),
            Text(row.serial),
            Text(row.scheme),
            Text(row.serialState),
            Text(row.outcome),
            row.statusCode ? std::optional<QString>(QString::number(*row.statusCode))
                           : std::nullopt,
            Text(row.statusText),
            Text(row.reason),
            Number(row.serialIndex),
            Text(row.runId),
            Text(row.execution),
            Text(row.process)};
}

// Reads row `r` column by column in kColumns order, with `c` as a running column index.
RecordRow ReadRow(const PgResult& result, int r) {
    RecordRow row;
    int c = 0;
    row.id = result.Int(r, c++);
    row.attemptId = result.Text(r, c++);
    row.timeUtc = result.Text(r, c++);
    row.settledUtc = result.Text(r, c++);
    row.bench = result.Text(r, c++);
    row.topologyFile = result.Text(r, c++);
    row.attempt.position = result.Text(r, c++);
    row.attempt.portName = result.Text(r, c++);
    row.attempt.devicePath = result.Text(r, c++);
    row.attempt.uuid = result.Text(r, c++);
    row.attempt.partFamily = result.Text(r, c++);
    row.attempt.action = result.Text(r, c++);
    row.serial = result.Text(r, c++);
    row.scheme = result.Text(r, c++);
    row.serialState = result.Text(r, c++);
    row.outcome = result.Text(r, c++);
    // The status code and the serial index stay unset when their column is NULL.
    if (!result.IsNull(r, c)) {
        row.statusCode = static_cast<int>(result.Int(r, c));
    }
    // The column index moves on whether or not the value was NULL, so the later columns stay
    // aligned.
    ++c;
    row.statusText = result.Text(r, c++);
    row.reason = result.Text(r, c++);
    if (!result.IsNull(r, c)) {
        row.serialIndex = result.Int(r, c);
    }
    ++c;
    row.runId = result.Text(r, c++);
    row.execution = result.Text(r, c++);
    row.process = result.Text(r, c++);
    return row;
}

// The n-th number from the line's base by the engine's own rule, one unit step at a time, as
// the topology file's counter steps; "DONE" past the end.
QString NumberAt(const QString& base, const QString& max, qint64 index, int increment, bool hex) {
    // The index counts whole increments, the engine steps in units: index 3 with increment 2 is 6
    // unit steps from the base.
    const qint64 steps = index * increment;
    // A negative index, or more unit steps than an int holds, gives the done result instead of a
    // value.
    if (index < 0 || steps > std::numeric_limits<int>::max()) {
        return QString::fromLatin1(kSerialDone);
    }
    // The current value after `steps` unit steps from `base`, bounded by `max`.
    return AdvanceSerialValue(base, max, static_cast<int>(steps), hex).current;
}

// The parts of a scheme's key: prefix|start|max|increment|mode.
struct SchemeParts {
    QString prefix;
    QString max;
    // The defaults are what a key that does not split into five parts yields: empty prefix and
    // max, increment 1, decimal.
    int increment = 1;
    bool hex = false;
};
// Splits the key on '|', e.g. "AB|0001|9999|2|hex" gives prefix AB, max 9999, increment 2 and hex;
// the start part is not kept. A non-numeric increment gives 0.
SchemeParts PartsOf(const QString& scheme) {
    const QStringList parts = scheme.split(u'|');
    if (parts.size() != 5) {
        return {};
    }
    return {parts[0], parts[2], parts[3].toInt(), parts[4] == QLatin1String("hex")};
}

// Whether the process named host/boot/pid of this host has ended (see ThisProcess()).
bool ProcessEnded(const QString& process) {
    // Only a process recorded with this machine's host name is judged; any other form or host
    // counts as still running.
    const QStringList parts = process.split(u'/');
    if (parts.size() != 3 || parts[0] != QSysInfo::machineHostName()) {
        return false; // another machine's process: not ours to judge
    }
    // When this process's boot part differs from the recorded one, the machine has booted since,
    // so the recorded process is gone; an own string without three parts falls through to the pid
    // check.
    const QStringList mine = ThisProcess().split(u'/');
    if (mine.size() == 3 && parts[1] != mine[1]) {
        return true; // before the last boot
    }
    bool ok = false;
    const qint64 pid = parts[2].toLongLong(&ok);
    // A pid that does not parse or is not positive counts as ended. Signal 0 only probes the pid:
    // a failure other than EPERM means no such process, while EPERM means it exists under another
    // user.
    return !ok || pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM);
}

} // namespace

// Holds the connection, the queue of waiting hand-outs, whether the line is silent, and the retry
// timer; every database call goes through it.
class LineLink::Impl {
public:
    Impl(std::shared_ptr<PgConnection> pg, QString bench, std::chrono::milliseconds deadline,
         LineLink::Tell tell)
        : pg_(std::move(pg)), bench_(std::move(bench)), deadline_(deadline),
          tell_(std::move(tell)) {
        // Single-shot: each Failed on a silent line starts it again, so retries come every
        // kRetryEvery while the line stays silent.
        retry_.setSingleShot(true);
        retry_.setInterval(LineLink::kRetryEvery);
        QObject::connect(&retry_, &QTimer::timeout, [this] { Retry(); });
    }

    // A new deadline each time it is called, so every connect, exec or pipeline gets the whole
    // span to itself.
    QDeadlineTimer Deadline() const { return QDeadlineTimer(deadline_); }

    // Connected, with the line's tables; a Problem otherwise (the line's state follows).
    Expected<void> Ready() {
        // Connects and checks the line's tables when there is no connection or its session changed
        // since the schema was last checked. known_ is cleared because a new session may reach
        // another database whose counters are not yet made.
        if (!pg_->IsConnected() || schemaSession_ != pg_->Session()) {
            Expected<void> connected = pg_->Connect(Deadline());
            if (connected) {
                connected = lineschema::Ensure(*pg_, Deadline());
            }
            if (!connected) {
                // Failed notes the problem, so a line that does not answer turns silent from here.
                return Failed(connected.Error());
            }
            schemaSession_ = pg_->Session();
            known_.clear();
        }
        return {};
    }

    // Notes what a call came to: a line that does not answer is waited for.
    Problem Failed(const Problem& problem) {
        // Only a line that does not answer turns the link silent. The first such failure records
        // the time and tells it; later ones tell nothing more but start the retry again. Other
        // problems are returned untouched.
        if (problem.IsNotAnswering()) {
            if (!silentSince_) {
                silentSince_ = QDateTime::currentDateTime();
                if (tell_) {
                    tell_(silentSince_, problem.text);
                }
            }
            retry_.start();
        }
        return problem;
    }
    // Tells once, on the change from silent to answering, with no time and an empty text.
    void Answered() {
        if (silentSince_) {
            silentSince_.reset();
            if (tell_) {
                tell_(std::nullopt, QString());
            }
        }
    }
    bool Silent() const { return silentSince_.has_value(); }

    // Passes a result on, noting whether the line answered it.
    template <typename T> Expected<T> Answer(Expected<T> result) {
        if (result) {
            Answered();
            return result;
        }
        return Failed(result.Error());
    }

    // On the retry timer: when the line is ready again it is marked answering and the queue is
    // pumped; a Ready that fails has already started the timer again through Failed.
    void Retry() {
        if (Ready()) {
            Answered();
            Pump();
        }
    }

    // The hand-outs that wait, in order, while the line answers.
    void Pump() {
        // Hand-outs go out front first, one at a time. Only a line that does not answer stops the
        // pump; any other failure finishes that hand-out with NotStored, and the next one goes on.
        while (!waiting_.empty()) {
            Expected<SerialTaken> taken = TryHandOut(waiting_.front().request);
            if (!taken && taken.Error().IsNotAnswering()) {
                // Marked tried: the try may have committed before its answer was lost, so Drop
                // leaves it alone.
                waiting_.front().tried = true;
                Failed(taken.Error());
                return; // it stays first in line; the retry sends it again
            }
            // The entry is moved out and popped before `done` runs, so the deque is already
            // consistent when the callback runs.
            Waiting done = std::move(waiting_.front());
            waiting_.pop_front();
            Answered();
            done.done(taken ? *taken : SerialTaken::NotStored(taken.Error().text));
        }
    }

    // known_ saves the round trip for schemes already made in this session. The insert does
    // nothing when the row exists, so the first bench's base stays; the sequence starts at 0, so
    // the first index drawn is 0, the base itself.
    Expected<void> EnsureCounter(const TcfItem& node, const QString& scheme) {
        if (known_.contains(scheme)) {
            return {};
        }
        // The first bench that uses a scheme starts its counter where its topology stands:
        // the counter row keeps that value as its base, the scheme's sequence counts the
        // numbers handed out from it.
        Expected<std::vector<PgResult>> made = pg_->Pipeline(
            {{QStringLiteral("BEGIN"), {}, {}},
             {QStringLiteral(
                  "INSERT INTO serial_counters (scheme, prefix, hex, start_value, max_value, "
                  "increment, base_value, created_utc, created_by) VALUES ($1, $2, $3::integer, "
                  "$4, $5, $6::integer, $7, $8, $9) ON CONFLICT (scheme) DO NOTHING"),
              {scheme, TrimSpaces(node.serialAlpha),
               QString::number(node.serialType == kSerialSchemeHex ? 1 : 0),
               TrimSpaces(node.serialStart), TrimSpaces(node.serialMax),
               QString::number(node.serialIncrement), TrimSpaces(node.serialCurrent),
               QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), bench_},
              {}},
             {QStringLiteral("CREATE SEQUENCE IF NOT EXISTS %1 MINVALUE 0 START 0")
                  .arg(lineschema::SequenceOf(scheme)),
              {},
              {}},
             {QStringLiteral("COMMIT"), {}, {}}},
            Deadline());
        // A failed pipeline may leave the transaction open; Rollback closes it before the problem
        // goes back.
        if (!made) {
            Rollback();
            return made.Error();
        }
        known_.insert(scheme);
        return {};
    }

    // Sent only when connected, and its own result is ignored: it only ends a transaction that may
    // still be open.
    void Rollback() {
        if (pg_->IsConnected()) {
            static_cast<void>(pg_->ExecScript(QStringLiteral("ROLLBACK"), Deadline()));
        }
    }

    // Steps in order: connection and schema, the scheme's counter, the draw, the number from what
    // was drawn, then the reserved row with the commit. Every failure after the draw rolls the
    // open transaction back.
    Expected<SerialTaken> TryHandOut(const LineHandOut& request) {
        if (Expected<void> ready = Ready(); !ready) {
            return ready.Error();
        }
        const TcfItem& node = request.node;
        const QString scheme = SerialSchemeKey(node);
        if (Expected<void> counter = EnsureCounter(node, scheme); !counter) {
            // The scheme is dropped from known_ so the next try makes its counter again.
            known_.remove(scheme);
            return counter.Error();
        }
        Expected<std::vector<PgResult>> drawn = Draw(scheme);
        if (!drawn) {
            Rollback();
            known_.remove(scheme); // a new database: the counter is made again
            return drawn.Error();
        }
        // The last result is the draw's SELECT; a NULL serial in column 0 means the pool was
        // empty, so column 2 holds the sequence's new index.
        const PgResult& draw = drawn->back();
        const SerialTaken taken =
            draw.IsNull(0, 0) ? NextNumber(node, draw) : GivenBack(node, draw);
        // The number past the scheme's end carries only its result code and no serial.
        if (!taken.Taken()) {
            Rollback(); // past the end: nothing is handed out
            return taken;
        }
        return RecordReserved(request, taken);
    }

    // Draws a number of `scheme` in an open transaction: the oldest number given back first
    // (one another bench is taking is passed over), else the scheme's next index. A sequence
    // gives every bench its own index without a lock to wait for. The scheme's lock is shared
    // by hand-outs: only the search for numbers drawn without a row takes it alone.
    Expected<std::vector<PgResult>> Draw(const QString& scheme) {
        // The transaction opened here stays open; RecordReserved commits it. The shared lock lets
        // hand-outs run side by side but waits for the search for lost numbers and for accounting,
        // which take it alone. SKIP LOCKED passes over a pool row another bench's transaction
        // holds instead of waiting for it, and nextval runs only when no pool row was taken. The
        // prepared name carries the lock key in hex, since the statement text names each scheme's
        // own sequence.
        return pg_->Pipeline(
            {{QStringLiteral("BEGIN"), {}, {}},
             {QStringLiteral("SELECT pg_advisory_xact_lock_shared(%1)")
                  .arg(lineschema::LockOf(scheme)),
              {},
              {}},
             {QStringLiteral(
                  "WITH given AS (DELETE FROM serial_pool WHERE id = (SELECT id FROM serial_pool "
                  "WHERE scheme = $1 ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING "
                  "serial, serial_index) SELECT (SELECT serial FROM given), (SELECT serial_index "
                  "FROM given), CASE WHEN NOT EXISTS (SELECT 1 FROM given) THEN nextval('%1') "
                  "END, (SELECT base_value FROM serial_counters WHERE scheme = $1)")
                  .arg(lineschema::SequenceOf(scheme)),
              {scheme},
              QByteArrayLiteral("draw_") + QByteArray::number(lineschema::LockOf(scheme), 16)}},
            Deadline());
    }

    // A number given back, as the draw found it: the counter does not move.
    static SerialTaken GivenBack(const TcfItem& node, const PgResult& draw) {
        // The value is the serial without the node's prefix, e.g. "AB0042" with prefix "AB" gives
        // "0042"; the index is kept only when the pool stored one, and no value after is set.
        SerialTaken taken;
        taken.serial = draw.Text(0, 0);
        taken.value = taken.serial.mid(node.serialAlpha.size());
        if (!draw.IsNull(0, 1)) {
            taken.index = draw.Int(0, 1);
        }
        return taken;
    }

    // The number at the drawn index from the counter's base; a serial result code (nothing
    // taken) past the scheme's end.
    static SerialTaken NextNumber(const TcfItem& node, const PgResult& draw) {
        // Column 2 is the drawn index, column 3 the counter's base: with increment 5, index 2 is
        // 10 unit steps past the base.
        const bool hex = node.serialType == kSerialSchemeHex;
        const qint64 index = draw.Int(0, 2);
        const QString base = draw.Text(0, 3);
        SerialTaken taken;
        taken.value = NumberAt(base, node.serialMax, index, node.serialIncrement, hex);
        // The value is checked against the node's prefix, start and max; when it is not valid,
        // only the code goes back, with no serial or index.
        taken.code = ValidateSerialParams(node.serialAlpha, node.serialStart, node.serialMax,
                                          taken.value, node.serialIncrement, hex);
        if (taken.code != SERIAL_OK) {
            return taken;
        }
        taken.index = index;
        taken.serial = node.serialAlpha + taken.value;
        // The number that follows this one, one index on.
        taken.valueAfter = NumberAt(base, node.serialMax, index + 1, node.serialIncrement, hex);
        return taken;
    }

    // Records `taken` reserved for the attempt and commits the draw: on the disk before the
    // number goes anywhere.
    Expected<SerialTaken> RecordReserved(const LineHandOut& request, const SerialTaken& taken) {
        // The reservation row with this number's serial and index. Its insert and the commit run
        // in the transaction Draw opened, so the pool row's removal and the reserved row commit
        // together.
        RecordRow reserved = request.reservation;
        reserved.serial = taken.serial;
        reserved.serialIndex = taken.index;
        Expected<std::vector<PgResult>> recorded = pg_->Pipeline(
            {{QStringLiteral("INSERT INTO attempts (%1) VALUES (%2)")
                  .arg(QString::fromLatin1(kInsertColumns), QString::fromLatin1(kInsertValues)),
              RowParams(reserved), QByteArrayLiteral("reserve")},
             {QStringLiteral("COMMIT"), {}, {}}},
            Deadline());
        if (!recorded) {
            // The SQL state is read before Rollback sends another statement; 23505 is PostgreSQL's
            // unique violation.
            const bool known = pg_->LastSqlState() == "23505";
            Rollback(); // the index is never used: the search for lost numbers finds it
            if (known) {
                // The attempt has its row already: an earlier try committed and its answer
                // was lost. It keeps the number it got then.
                return EarlierHandOut(request);
            }
            return recorded.Error();
        }
        return taken;
    }

    // Reads back the serial and index the attempt's row holds; the value is that serial without
    // the prefix, and no value after is set.
    Expected<SerialTaken> EarlierHandOut(const LineHandOut& request) {
        Expected<PgResult> earlier = pg_->Exec(
            {QStringLiteral("SELECT serial, serial_index FROM attempts WHERE attempt_id = $1"),
             {request.attemptId},
             QByteArrayLiteral("earlier_hand_out")},
            Deadline());
        if (!earlier) {
            return earlier.Error();
        }
        // The insert clashed with a row that is no longer found.
        if (earlier->Rows() == 0) {
            return Problem::Failed(QStringLiteral("the attempt's row is gone"));
        }
        SerialTaken taken;
        taken.serial = earlier->Text(0, 0);
        taken.value = taken.serial.mid(request.node.serialAlpha.size());
        if (!earlier->IsNull(0, 1)) {
            taken.index = earlier->Int(0, 1);
        }
        return taken;
    }

    // Every row goes in one transaction, so one failure sends none. Once committed, each row's
    // attempt id goes back with the version it was sent with.
    Expected<std::vector<std::pair<QString, qint64>>>
    Forward(const std::vector<RowToForward>& rows) {
        if (Expected<void> ready = Ready(); !ready) {
            return ready.Error();
        }
        // Each row goes in whole, or brings the line's copy up to date; a number given back
        // goes into its scheme's pool in the same transaction, only when its row changes to
        // given back, so sending a row twice never gives a number back twice.
        const QString upsert =
            QStringLiteral(
                "WITH prev AS (SELECT id, serial_state FROM attempts WHERE attempt_id = $1 FOR "
                "UPDATE), ins AS (INSERT INTO attempts (%1) SELECT %2 WHERE NOT EXISTS (SELECT 1 "
                "FROM "
                "prev) RETURNING id), upd AS (UPDATE attempts SET settled_utc = $3, outcome = $15, "
                "serial_state = $14, status_code = $16::integer, status_text = $17, reason = $18, "
                "serial = CASE WHEN $12 = '' THEN serial ELSE $12 END, serial_index = "
                "COALESCE($19::bigint, serial_index) WHERE id = (SELECT id FROM prev) RETURNING "
                "id) "
                "INSERT INTO serial_pool (scheme, serial, serial_index, given_back_utc, "
                "given_back_by, value) SELECT $13, $12, $19::bigint, $3, $4, $12 WHERE $14 = "
                "'given back' AND $13 <> '' AND $12 <> '' AND EXISTS (SELECT 1 FROM "
                "serial_counters "
                "WHERE scheme = $13) AND COALESCE((SELECT serial_state FROM prev), 'reserved') IN "
                "('reserved', 'interrupted') ON CONFLICT DO NOTHING")
                .arg(QString::fromLatin1(kInsertColumns), QString::fromLatin1(kInsertValues));
        // Per row: prev locks an existing row by attempt id; ins inserts when there is none; upd
        // updates settlement, outcome and codes, keeping the stored serial when $12 is empty and
        // the index when $19 is NULL. The pool gets the serial only when the new state is 'given
        // back', scheme and serial are set, the line counts the scheme, and the row was reserved,
        // interrupted or new.
        std::vector<PgStatement> statements{{QStringLiteral("BEGIN"), {}, {}}};
        for (const RowToForward& forwarded : rows) {
            // Every row reuses one prepared statement, named "forward".
            statements.push_back({upsert, RowParams(forwarded.row), QByteArrayLiteral("forward")});
        }
        statements.push_back({QStringLiteral("COMMIT"), {}, {}});
        Expected<std::vector<PgResult>> sent = pg_->Pipeline(statements, Deadline());
        if (!sent) {
            Rollback();
            return sent.Error();
        }
        std::vector<std::pair<QString, qint64>> done;
        for (const RowToForward& forwarded : rows) {
            done.emplace_back(forwarded.row.attemptId, forwarded.version);
        }
        return done;
    }

    // Order: ready; the line's schemes; each of this bench's schemes against every line scheme of
    // another key; reserved rows of ended processes marked interrupted; then the lost indexes of
    // every scheme the line counts, not only this bench's. The first failure stops the rest.
    Expected<void> CheckBeforeStart(const std::vector<SchemeRange>& mine, const QString& nowUtc) {
        const QString line = pg_->Describe();
        // The message depends on whether the line answered; the problem's kind is kept.
        const auto refuse = [&line](const Problem& problem) -> Expected<void> {
            return Problem{QString::fromLatin1(problem.IsNotAnswering() ? kCannotReach : kCannotUse)
                               .arg(line, problem.text),
                           problem.kind};
        };
        if (Expected<void> ready = Ready(); !ready) {
            return refuse(ready.Error());
        }
        Expected<PgResult> schemes =
            pg_->Exec({QStringLiteral("SELECT scheme, prefix, hex, start_value, max_value FROM "
                                      "serial_counters"),
                       {},
                       {}},
                      Deadline());
        if (!schemes) {
            return refuse(Failed(schemes.Error()));
        }
        for (const SchemeRange& scheme : mine) {
            for (int r = 0; r < schemes->Rows(); ++r) {
                const QString key = schemes->Text(r, 0);
                // Built from the counter row's prefix, hex, start and max, with the key in both
                // the first and the last field.
                const SchemeRange theirs{key,
                                         schemes->Text(r, 1),
                                         schemes->Int(r, 2) != 0,
                                         schemes->Text(r, 3),
                                         schemes->Text(r, 4),
                                         key};
                // The same key is the same shared counter, not an overlap.
                if (theirs.key != scheme.key && SchemeRangesOverlap(scheme, theirs)) {
                    return Problem::Failed(QString::fromLatin1(kLineSchemesOverlap)
                                               .arg(scheme.position, theirs.key, line));
                }
            }
        }
        if (Expected<void> marked = MarkInterrupted(nowUtc); !marked) {
            return refuse(Failed(marked.Error()));
        }
        for (int r = 0; r < schemes->Rows(); ++r) {
            if (Expected<void> found = RecordLostNumbers(schemes->Text(r, 0), nowUtc); !found) {
                return refuse(Failed(found.Error()));
            }
        }
        Answered();
        return {};
    }

    // Reserved rows of this bench whose process on this host has ended: interrupted.
    Expected<void> MarkInterrupted(const QString& nowUtc) {
        // Each distinct process holding reserved rows of this bench is checked; only the rows of
        // ended ones change. A row with neither serial nor scheme gets an empty serial state,
        // every other one 'interrupted', a state from which Forward's upsert still lets a
        // given-back number into the pool.
        Expected<PgResult> owners = pg_->Exec(
            {QStringLiteral("SELECT DISTINCT process FROM attempts WHERE bench = $1 AND outcome "
                            "= 'reserved'"),
             {bench_},
             {}},
            Deadline());
        if (!owners) {
            return owners.Error();
        }
        for (int r = 0; r < owners->Rows(); ++r) {
            const QString process = owners->Text(r, 0);
            if (!ProcessEnded(process)) {
                continue;
            }
            Expected<PgResult> marked = pg_->Exec(
                {QStringLiteral(
                     "UPDATE attempts SET outcome = 'interrupted', settled_utc = $1, reason = $2, "
                     "serial_state = CASE WHEN serial = '' AND scheme = '' THEN '' ELSE "
                     "'interrupted' END WHERE bench = $3 AND outcome = 'reserved' AND process = "
                     "$4"),
                 {nowUtc, QString::fromLatin1(skipreason::kProcessKilled), bench_, process},
                 {}},
                Deadline());
            if (!marked) {
                return marked.Error();
            }
        }
        return {};
    }

    // Indexes the scheme's sequence gave out that no row holds (the database restarted and
    // its sequence jumped, or a hand-out did not finish): recorded as a skipped gap, under the
    // scheme's lock taken alone, so no hand-out is under way meanwhile.
    Expected<void> RecordLostNumbers(const QString& scheme, const QString& nowUtc) {
        // The lock taken alone waits for every hand-out holding it shared. The next index is
        // last_value + 1 once nextval has run and last_value before: after 0, 1, 2 it is 3, and on
        // a fresh sequence it is 0. The search covers checked_through up to one below that,
        // keeping indexes no attempt row holds and no recorded gap [first, end) covers.
        const QString sequence = lineschema::SequenceOf(scheme);
        Expected<std::vector<PgResult>> found = pg_->Pipeline(
            {{QStringLiteral("BEGIN"), {}, {}},
             {QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(lineschema::LockOf(scheme)),
              {},
              {}},
             {QStringLiteral("SELECT c.checked_through, c.base_value, c.max_value, c.increment, "
                             "c.hex, (SELECT CASE WHEN is_called THEN last_value + 1 ELSE "
                             "last_value END FROM %1) FROM serial_counters c WHERE c.scheme = "
                             "$1 FOR UPDATE")
                  .arg(sequence),
              {scheme},
              {}},
             {QStringLiteral(
                  "SELECT i FROM generate_series((SELECT checked_through FROM serial_counters "
                  "WHERE scheme = $1), (SELECT CASE WHEN is_called THEN last_value ELSE "
                  "last_value - 1 END FROM %1)) AS i WHERE NOT EXISTS (SELECT 1 FROM attempts a "
                  "WHERE a.scheme = $1 AND a.serial_index = i) AND NOT EXISTS (SELECT 1 FROM "
                  "serial_gaps g WHERE g.scheme = $1 AND i >= g.first_index AND i < "
                  "g.end_index) ORDER BY i")
                  .arg(sequence),
              {scheme},
              {}}},
            Deadline());
        if (!found) {
            Rollback();
            return found.Error();
        }
        // Results 0 and 1 are BEGIN and the lock.
        const PgResult& counter = (*found)[2];
        const PgResult& lost = (*found)[3];
        // No counter row: nothing to record, and the rollback ends the open transaction.
        if (counter.Rows() == 0) {
            Rollback();
            return {};
        }
        const QString base = counter.Text(0, 1);
        const QString max = counter.Text(0, 2);
        const int increment = static_cast<int>(counter.Int(0, 3));
        const bool hex = counter.Int(0, 4) != 0;
        const qint64 next = counter.Int(0, 5);
        std::vector<PgStatement> statements;
        // Consecutive lost indexes make one gap.
        for (int r = 0; r < lost.Rows();) {
            const qint64 first = lost.Int(r, 0);
            qint64 end = first + 1;
            for (++r; r < lost.Rows() && lost.Int(r, 0) == end; ++r) {
                ++end;
            }
            statements.push_back(
                {QStringLiteral("INSERT INTO serial_gaps (scheme, first_index, end_index, "
                                "first_value, end_value, reason, time_utc, bench) VALUES ($1, "
                                "$2::bigint, $3::bigint, $4, $5, $6, $7, $8)"),
                 {scheme, QString::number(first), QString::number(end),
                  NumberAt(base, max, first, increment, hex),
                  NumberAt(base, max, end, increment, hex),
                  QString::fromLatin1(skipreason::kNeverHandedOut), nowUtc, bench_},
                 {}});
        }
        // The next start searches only from here on; GREATEST keeps checked_through from moving
        // back.
        statements.push_back(
            {QStringLiteral("UPDATE serial_counters SET checked_through = GREATEST("
                            "checked_through, $2::bigint) WHERE scheme = $1"),
             {scheme, QString::number(next)},
             {}});
        // These run in the transaction the search opened, so the lock holds until this commit.
        statements.push_back({QStringLiteral("COMMIT"), {}, {}});
        Expected<std::vector<PgResult>> recorded = pg_->Pipeline(statements, Deadline());
        if (!recorded) {
            Rollback();
            return recorded.Error();
        }
        return {};
    }

    // Each node's current value becomes the scheme's next number: the base advanced by the next
    // index times the node's increment, in the node's own max and mode. All nodes are then written
    // back to the file, changed or not.
    Expected<std::vector<TcfItem>> MirrorCounters(std::vector<TcfItem> nodes,
                                                  const QString& topologyFile) {
        if (Expected<void> ready = Ready(); !ready) {
            return ready.Error();
        }
        // The topology file mirrors the line's counters: a bench that leaves the line goes on
        // where the line stands, never overlapping what the line handed out.
        for (TcfItem& node : nodes) {
            const QString scheme = SerialSchemeKey(node);
            Expected<PgResult> counter = pg_->Exec(
                {QStringLiteral("SELECT base_value, (SELECT CASE WHEN is_called THEN last_value "
                                "+ 1 ELSE last_value END FROM %1) FROM serial_counters WHERE "
                                "scheme = $1")
                     .arg(lineschema::SequenceOf(scheme)),
                 {scheme},
                 {}},
                Deadline());
            if (!counter) {
                // A line that does not answer stops the mirroring with nothing written.
                if (counter.Error().IsNotAnswering()) {
                    return Failed(counter.Error());
                }
                Rollback();
                continue; // a scheme the line never counted: the file keeps its own counter
            }
            // No counter row: the node keeps its current value.
            if (counter->Rows() > 0) {
                node.serialCurrent =
                    NumberAt(counter->Text(0, 0), node.serialMax, counter->Int(0, 1),
                             node.serialIncrement, node.serialType == kSerialSchemeHex);
            }
        }
        if (Expected<void> written = topologycounters::WriteBack(topologyFile, nodes); !written) {
            return written.Error();
        }
        return nodes;
    }

    // Answers at once while the line is silent, without trying. Counts passed and failed rows, and
    // rows of a scheme whose serial went programmed, quarantined, skipped or interrupted. A NULL
    // bound is no bound; an empty bench means every bench. Times compare as text.
    Expected<OutcomeCounts> CountRange(const RecordRange& range) {
        if (Silent()) {
            return Problem::NotAnswering(QStringLiteral("not answering"));
        }
        if (Expected<void> ready = Ready(); !ready) {
            return ready.Error();
        }
        Expected<PgResult> counts = pg_->Exec(
            {QStringLiteral(
                 "SELECT COALESCE(SUM(CASE WHEN outcome = 'passed' THEN 1 ELSE 0 END), 0), "
                 "COALESCE(SUM(CASE WHEN outcome = 'failed' THEN 1 ELSE 0 END), 0), "
                 "COALESCE(SUM(CASE WHEN scheme <> '' AND serial_state IN ('programmed', "
                 "'quarantined', 'skipped', 'interrupted') THEN 1 ELSE 0 END), 0) FROM attempts "
                 "WHERE ($1::text IS NULL OR time_utc >= $1) AND ($2::text IS NULL OR time_utc < "
                 "$2) AND ($3 = '' OR bench = $3)"),
             {BoundText(range.fromUtc), BoundText(range.toUtc), Text(range.bench)},
             {}},
            Deadline());
        if (!counts) {
            return Failed(counts.Error());
        }
        return OutcomeCounts{static_cast<int>(counts->Int(0, 0)),
                             static_cast<int>(counts->Int(0, 1)),
                             static_cast<int>(counts->Int(0, 2))};
    }

    // The same filter as CountRange, every column, in id order.
    Expected<std::vector<RecordRow>> Rows(const RecordRange& range) {
        if (Expected<void> ready = Ready(); !ready) {
            return ready.Error();
        }
        Expected<PgResult> rows = pg_->Exec(
            {QStringLiteral("SELECT %1 FROM attempts WHERE ($1::text IS NULL OR time_utc >= $1) "
                            "AND ($2::text IS NULL OR time_utc < $2) AND ($3 = '' OR bench = "
                            "$3) ORDER BY id")
                 .arg(QString::fromLatin1(kColumns)),
             {BoundText(range.fromUtc), BoundText(range.toUtc), Text(range.bench)},
             {}},
            Deadline());
        if (!rows) {
            return Failed(rows.Error());
        }
        std::vector<RecordRow> read;
        for (int r = 0; r < rows->Rows(); ++r) {
            read.push_back(ReadRow(*rows, r));
        }
        return read;
    }

    // One transaction per scheme, under the scheme's lock taken alone. The range runs from the
    // number at accounted_from to the one at the next index, with max, increment and mode taken
    // from the key. Each scheme's rows carry only serial, serial state and scheme.
    Expected<std::vector<SchemeAccount>> Accounting() {
        if (Expected<void> ready = Ready(); !ready) {
            return ready.Error();
        }
        Expected<PgResult> counters = pg_->Exec(
            {QStringLiteral("SELECT scheme, base_value, accounted_from FROM serial_counters "
                            "ORDER BY scheme"),
             {},
             {}},
            Deadline());
        if (!counters) {
            return Failed(counters.Error());
        }
        std::vector<SchemeAccount> accounts;
        for (int r = 0; r < counters->Rows(); ++r) {
            const QString scheme = counters->Text(r, 0);
            const QString base = counters->Text(r, 1);
            const qint64 from = counters->Int(r, 2);
            const SchemeParts parts = PartsOf(scheme);
            // Read under the scheme's lock taken alone: no hand-out is half way meanwhile.
            Expected<std::vector<PgResult>> read = pg_->Pipeline(
                {{QStringLiteral("BEGIN"), {}, {}},
                 {QStringLiteral("SELECT pg_advisory_xact_lock(%1)")
                      .arg(lineschema::LockOf(scheme)),
                  {},
                  {}},
                 {QStringLiteral("SELECT CASE WHEN is_called THEN last_value + 1 ELSE "
                                 "last_value END FROM %1")
                      .arg(lineschema::SequenceOf(scheme)),
                  {},
                  {}},
                 {QStringLiteral("SELECT serial, serial_state, scheme FROM attempts WHERE "
                                 "scheme = $1"),
                  {scheme},
                  {}},
                 {QStringLiteral("SELECT first_value, end_value, reason FROM serial_gaps WHERE "
                                 "scheme = $1"),
                  {scheme},
                  {}},
                 {QStringLiteral("COMMIT"), {}, {}}},
                Deadline());
            if (!read) {
                Rollback();
                return Failed(read.Error());
            }
            // Result 2 is the sequence's next index.
            const qint64 next = (*read)[2].Int(0, 0);
            std::vector<RecordRow> rows;
            const PgResult& held = (*read)[3];
            for (int h = 0; h < held.Rows(); ++h) {
                RecordRow row;
                row.serial = held.Text(h, 0);
                row.serialState = held.Text(h, 1);
                row.scheme = held.Text(h, 2);
                rows.push_back(std::move(row));
            }
            std::vector<SerialGap> gaps;
            const PgResult& lost = (*read)[4];
            for (int g = 0; g < lost.Rows(); ++g) {
                SerialGap gap;
                gap.scheme = scheme;
                gap.firstValue = lost.Text(g, 0);
                gap.endValue = lost.Text(g, 1);
                gap.reason = lost.Text(g, 2);
                gaps.push_back(std::move(gap));
            }
            accounts.push_back(AccountScheme(
                scheme, NumberAt(base, parts.max, from, parts.increment, parts.hex),
                NumberAt(base, parts.max, next, parts.increment, parts.hex), rows, gaps));
        }
        return accounts;
    }

    // One queued hand-out: its request, the callback that gets its number, and whether a try went
    // out.
    struct Waiting {
        LineHandOut request;
        std::function<void(SerialTaken)> done;
        bool tried = false;
    };

    // Reached by LineLink's own methods, which queue and drop hand-outs.
    std::deque<Waiting> waiting_;

private:
    std::shared_ptr<PgConnection> pg_;
    QString bench_;
    std::chrono::milliseconds deadline_;
    LineLink::Tell tell_;
    // Set while the line does not answer: the time it stopped.
    std::optional<QDateTime> silentSince_;
    // The session whose schema was last checked; 0 until the first connect.
    quint64 schemaSession_ = 0;
    QSet<QString> known_; // schemes whose counter row and sequence exist
    QTimer retry_;
};

LineLink::LineLink(std::shared_ptr<PgConnection> connection, QString bench,
                   std::chrono::milliseconds deadline, Tell tell)
    : impl_(std::make_unique<Impl>(std::move(connection), std::move(bench), deadline,
                                   std::move(tell))) {}

LineLink::~LineLink() {
    // Hand-outs still waiting get nothing: their attempts are over with the ledger.
    impl_->waiting_.clear();
}

// Pumps only when this is the sole entry and the line answers; otherwise the pump or retry already
// at work reaches it in order.
void LineLink::HandOut(LineHandOut request, std::function<void(SerialTaken)> done) {
    impl_->waiting_.push_back({std::move(request), std::move(done), false});
    if (impl_->waiting_.size() == 1 && !impl_->Silent()) {
        impl_->Pump();
    }
}

// Only a hand-out not yet tried is removed and finished with NotStored; one that went out, or was
// never queued, is left to its own answer.
void LineLink::Drop(const QString& attemptId) {
    auto& waiting = impl_->waiting_;
    const auto it = std::find_if(waiting.begin(), waiting.end(),
                                 [&](const auto& w) { return w.request.attemptId == attemptId; });
    if (it == waiting.end() || it->tried) {
        return; // it went out (or may have): its answer settles it
    }
    // The callback is moved out before the erase, which would destroy it.
    const auto done = std::move(it->done);
    waiting.erase(it);
    done(SerialTaken::NotStored(QStringLiteral("the attempt ended before a number was drawn")));
}

// While the line is silent, Forward fails at once without trying.
void LineLink::Forward(
    std::vector<RowToForward> rows,
    std::function<void(Expected<std::vector<std::pair<QString, qint64>>>)> done) {
    done(impl_->Silent() ? Expected<std::vector<std::pair<QString, qint64>>>(
                               Problem::NotAnswering(QStringLiteral("not answering")))
                         : impl_->Answer(impl_->Forward(rows)));
}

// Not passed through Answer: CheckBeforeStart notes an answer itself once every step succeeds.
void LineLink::CheckBeforeStart(std::vector<SchemeRange> mine, QString nowUtc,
                                std::function<void(Expected<void>)> done) {
    done(impl_->CheckBeforeStart(mine, nowUtc));
}

// Not passed through Answer, so a success here does not end the silence.
void LineLink::MirrorCounters(std::vector<TcfItem> nodes, QString topologyFile,
                              std::function<void(Expected<std::vector<TcfItem>>)> done) {
    done(impl_->MirrorCounters(std::move(nodes), topologyFile));
}

// Not passed through Answer, so a success here does not end the silence.
void LineLink::CountRange(RecordRange range, std::function<void(Expected<OutcomeCounts>)> done) {
    done(impl_->CountRange(range));
}

void LineLink::Rows(RecordRange range, std::function<void(Expected<std::vector<RecordRow>>)> done) {
    done(impl_->Answer(impl_->Rows(range)));
}

void LineLink::Accounting(std::function<void(Expected<std::vector<SchemeAccount>>)> done) {
    done(impl_->Answer(impl_->Accounting()));
}
