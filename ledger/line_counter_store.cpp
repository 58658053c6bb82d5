#include "ledger/line_counter_store.h"

#include "ledger/attempt_sql.h"
#include "ledger/production_record.h"
#include "ledger/sql_transaction.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"
#include "topology/tcf_format.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <limits>

namespace {

QString QueryFailure(const QSqlQuery& query) {
    return SqlConnection::Failure(query.lastError());
}

} // namespace

LineCounterStore::LineCounterStore(std::unique_ptr<SqlConnection> connection, QString bench,
                                   QString topologyFile)
    : connection_(std::move(connection)), bench_(std::move(bench)),
      topologyFile_(std::move(topologyFile)) {}

QString LineCounterStore::Describe() const {
    return QStringLiteral("line database %1").arg(connection_->Describe());
}

SerialTaken LineCounterStore::NotStored(const QString& problem) const {
    return SerialTaken::NotStored(QStringLiteral("%1: %2").arg(Describe(), problem));
}

bool LineCounterStore::Reachable(QString* problem) {
    QSqlDatabase db;
    if (!connection_->Db(db, problem)) {
        return false;
    }
    // A connection that was open may have lost its server since: ask, and try once more.
    QSqlQuery ping(db);
    if (ping.exec(QStringLiteral("SELECT 1"))) {
        return true;
    }
    db.close();
    return connection_->Db(db, problem);
}

bool LineCounterStore::EnsureCounter(QSqlDatabase& db, const TcfItem& node, const QString& scheme,
                                     QString* problem) {
    if (known_.contains(scheme)) {
        return true;
    }
    // The first bench that uses a scheme starts its counter where its topology stands: the
    // counter row keeps that value as its base, the scheme's sequence counts the numbers
    // handed out from it. Benches that start a scheme together take turns.
    SqlTransaction transaction(db);
    if (!transaction.Begin(kCounterLockKey, problem)) {
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO serial_counters (scheme, prefix, hex, start_value, max_value, increment, "
        "base_value, created_utc, created_by) VALUES (:scheme, :prefix, :hex, :start, :max, "
        ":increment, :current, :created, :bench) ON CONFLICT (scheme) DO NOTHING"));
    query.bindValue(QStringLiteral(":scheme"), scheme);
    query.bindValue(QStringLiteral(":prefix"), TrimSpaces(node.serialAlpha));
    query.bindValue(QStringLiteral(":hex"), node.serialType == kSerialSchemeHex ? 1 : 0);
    query.bindValue(QStringLiteral(":start"), TrimSpaces(node.serialStart));
    query.bindValue(QStringLiteral(":max"), TrimSpaces(node.serialMax));
    query.bindValue(QStringLiteral(":increment"), node.serialIncrement);
    query.bindValue(QStringLiteral(":current"), TrimSpaces(node.serialCurrent));
    query.bindValue(QStringLiteral(":created"), ProductionRecord::NowUtc());
    query.bindValue(QStringLiteral(":bench"), bench_);
    if (!query.exec() ||
        !query.exec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS %1 MINVALUE 0 START 0")
                        .arg(SequenceOf(scheme)))) {
        *problem = QueryFailure(query);
        return false;
    }
    if (!transaction.Commit(problem)) {
        return false;
    }
    known_.insert(scheme);
    return true;
}

QString LineCounterStore::SequenceOf(const QString& scheme) {
    const QByteArray digest =
        QCryptographicHash::hash(scheme.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("serial_index_") + QString::fromLatin1(digest.left(24));
}

QSqlQuery& LineCounterStore::Prepared(QSqlDatabase& db, const QString& text, bool* ok) {
    if (preparedSession_ != connection_->Session()) {
        prepared_.clear();
        preparedSession_ = connection_->Session();
    }
    auto it = prepared_.find(text);
    if (it == prepared_.end()) {
        it = prepared_.emplace(text, QSqlQuery(db)).first;
        it->second.setForwardOnly(true);
        if (!it->second.prepare(text)) {
            *ok = false;
            return it->second; // the caller forgets it: prepared again next time
        }
    }
    *ok = true;
    return it->second;
}

SerialTaken LineCounterStore::Take(TcfItem& node, const RecordRow& reservation) {
    QSqlDatabase db;
    QString problem;
    if (!connection_->Db(db, &problem)) {
        return NotStored(problem);
    }
    const QString scheme = SerialSchemeKey(node);
    const bool hex = node.serialType == kSerialSchemeHex;
    if (!EnsureCounter(db, node, scheme, &problem)) {
        return NotStored(problem);
    }
    // First the oldest number given back, taken and recorded as reserved by this bench in one
    // statement (a number another bench is taking is skipped). Else the scheme's next index:
    // a sequence hands every bench its own index without a lock to wait for.
    bool prepared = false;
    QSqlQuery& query = Prepared(
        db,
        QStringLiteral("WITH given AS (DELETE FROM serial_pool WHERE id = (SELECT id FROM "
                       "serial_pool WHERE scheme = :scheme ORDER BY id LIMIT 1 FOR UPDATE SKIP "
                       "LOCKED) RETURNING value), reserved AS (INSERT INTO attempts (%1) SELECT %2 "
                       "FROM given RETURNING id, serial) SELECT (SELECT id FROM reserved), "
                       "(SELECT serial FROM reserved), CASE WHEN NOT EXISTS (SELECT 1 FROM "
                       "reserved) THEN nextval('%3') END, (SELECT base_value FROM "
                       "serial_counters WHERE scheme = :scheme)")
            .arg(attemptsql::Columns(), attemptsql::Values(QStringLiteral(":prefix || value")),
                 SequenceOf(scheme)),
        &prepared);
    attemptsql::Bind(query, reservation);
    query.bindValue(QStringLiteral(":scheme"), scheme);
    query.bindValue(QStringLiteral(":prefix"), node.serialAlpha);
    if (!prepared || !query.exec() || !query.next()) {
        const QString failure = QueryFailure(query);
        known_.remove(scheme); // the counter may be gone (a new database): made again next time
        prepared_.clear();     // and its statements with it
        return NotStored(failure);
    }
    SerialTaken taken;
    const QVariant givenRow = query.value(0);
    const QString givenSerial = query.value(1).toString();
    const qint64 index = query.value(2).toLongLong();
    const QString base = query.value(3).toString();
    query.finish();
    if (!givenRow.isNull()) {
        taken.recordRow = givenRow.toLongLong();
        taken.serial = givenSerial;
        taken.value = taken.serial.mid(node.serialAlpha.size());
        return taken; // a number given back; the counter does not move
    }
    // The index-th number from the base, by the engine's own rule: one unit step at a time
    // from the value the line started with, as the topology file's counter steps.
    taken.value = AdvanceSerialValue(base, node.serialMax,
                                     static_cast<int>(index * node.serialIncrement), hex)
                      .current;
    if (index * node.serialIncrement > std::numeric_limits<int>::max()) {
        taken.value = QString::fromLatin1(kSerialDone);
    }
    taken.code = ValidateSerialParams(node.serialAlpha, node.serialStart, node.serialMax,
                                      taken.value, node.serialIncrement, hex);
    if (taken.code != SERIAL_OK) {
        if (taken.code == SERIAL_MAX_REACHED) {
            node.serialCurrent = taken.value;
        }
        return taken;
    }
    taken.serial = node.serialAlpha + taken.value;
    taken.valueAfter =
        AdvanceSerialValue(taken.value, node.serialMax, node.serialIncrement, hex).current;
    // Recorded as reserved, committed and so on the disk, before the number goes anywhere.
    QSqlQuery& reserve =
        Prepared(db,
                 QStringLiteral("INSERT INTO attempts (%1) VALUES (%2) RETURNING id")
                     .arg(attemptsql::Columns(), attemptsql::Values(QStringLiteral(":serial"))),
                 &prepared);
    attemptsql::Bind(reserve, reservation);
    reserve.bindValue(QStringLiteral(":serial"), taken.serial);
    if (!prepared || !reserve.exec() || !reserve.next()) {
        const QString failure = QueryFailure(reserve);
        prepared_.clear();
        return NotStored(failure); // the index is skipped, never used
    }
    taken.recordRow = reserve.value(0).toLongLong();
    reserve.finish();
    node.serialCurrent = taken.valueAfter; // the node follows the line's counter
    return taken;
}

GiveBackResult LineCounterStore::GiveBack(TcfItem& node, const SerialTaken& taken,
                                          QString* problem) {
    QSqlDatabase db;
    if (!connection_->Db(db, problem)) {
        *problem = QStringLiteral("%1: %2").arg(Describe(), *problem);
        return GiveBackResult::kNotStored;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO serial_pool (scheme, value, given_back_utc, given_back_by) VALUES (:scheme, "
        ":value, :time, :bench) ON CONFLICT (scheme, value) DO NOTHING"));
    query.bindValue(QStringLiteral(":scheme"), SerialSchemeKey(node));
    query.bindValue(QStringLiteral(":value"), taken.value);
    query.bindValue(QStringLiteral(":time"), ProductionRecord::NowUtc());
    query.bindValue(QStringLiteral(":bench"), bench_);
    if (!query.exec()) {
        *problem = QStringLiteral("%1: %2").arg(Describe(), QueryFailure(query));
        return GiveBackResult::kNotStored;
    }
    return GiveBackResult::kGivenBack;
}

bool LineCounterStore::WriteBack(QString* problem) {
    // The topology file mirrors the line's counters: a bench that leaves the line goes on
    // where the line stands, never overlapping what the line handed out.
    CTCFData& store = CTCFData::Instance();
    QSqlDatabase db;
    if (!connection_->Db(db, problem)) {
        *problem = QStringLiteral("%1: %2").arg(Describe(), *problem);
        return false;
    }
    QSqlQuery query(db);
    for (int i = 0; i < store.Count(); ++i) {
        TcfItem& node = store.Item(i);
        if (!node.isHub || !HasSerialScheme(node.serialType)) {
            continue;
        }
        const QString scheme = SerialSchemeKey(node);
        query.prepare(
            QStringLiteral("SELECT base_value, (SELECT CASE WHEN is_called THEN last_value + 1 "
                           "ELSE last_value END FROM %1) FROM serial_counters WHERE scheme = "
                           ":scheme")
                .arg(SequenceOf(scheme)));
        query.bindValue(QStringLiteral(":scheme"), scheme);
        if (!query.exec()) {
            continue; // a scheme the line never counted: the file keeps its own counter
        }
        if (query.next()) {
            const qint64 next = query.value(1).toLongLong() * node.serialIncrement;
            node.serialCurrent = next > std::numeric_limits<int>::max()
                                     ? QString::fromLatin1(kSerialDone)
                                     : AdvanceSerialValue(query.value(0).toString(), node.serialMax,
                                                          static_cast<int>(next),
                                                          node.serialType == kSerialSchemeHex)
                                           .current;
        }
    }
    TcfWriteError error;
    if (!store.SaveSerialCurrent(topologyFile_, &error)) {
        *problem = error.Message(topologyFile_);
        return false;
    }
    return true;
}

std::optional<std::vector<SchemeRange>> LineCounterStore::LineSchemes(QString* problem) {
    QSqlDatabase db;
    if (!connection_->Db(db, problem)) {
        return std::nullopt;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT scheme, prefix, hex, start_value, max_value FROM serial_counters"))) {
        *problem = QueryFailure(query);
        return std::nullopt;
    }
    std::vector<SchemeRange> schemes;
    while (query.next()) {
        const QString key = query.value(0).toString();
        schemes.push_back({key, query.value(1).toString(), query.value(2).toInt() != 0,
                           query.value(3).toString(), query.value(4).toString(), key});
    }
    return schemes;
}
