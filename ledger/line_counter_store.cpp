#include "ledger/line_counter_store.h"

#include "ledger/production_record.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"
#include "topology/tcf_format.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QString SchemeOf(const TcfItem& node) {
    return SerialSchemeKey(node.serialAlpha, node.serialStart, node.serialMax,
                           node.serialIncrement, node.serialType == kSerialSchemeHex);
}

QString QueryFailure(const QSqlQuery& query) {
    const QString text = query.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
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
    SerialTaken taken;
    taken.code = SerialTaken::kNotStored;
    taken.problem = QStringLiteral("%1: %2").arg(Describe(), problem);
    return taken;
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

SerialTaken LineCounterStore::Take(TcfItem& node) {
    QSqlDatabase db;
    QString problem;
    if (!connection_->Db(db, &problem)) {
        return NotStored(problem);
    }
    const QString scheme = SchemeOf(node);
    const bool hex = node.serialType == kSerialSchemeHex;
    if (!db.transaction()) {
        return NotStored(db.lastError().text());
    }
    QSqlQuery query(db);
    const auto fail = [&] {
        const SerialTaken taken = NotStored(QueryFailure(query));
        db.rollback();
        return taken;
    };
    if (!known_.contains(scheme)) {
        // The first bench that uses a scheme starts its counter where its topology stands.
        query.prepare(QStringLiteral(
            "INSERT INTO serial_counters (scheme, prefix, hex, start_value, max_value, increment, "
            "current_value, created_utc, created_by) VALUES (:scheme, :prefix, :hex, :start, :max, "
            ":increment, :current, :created, :bench) ON CONFLICT (scheme) DO NOTHING"));
        query.bindValue(QStringLiteral(":scheme"), scheme);
        query.bindValue(QStringLiteral(":prefix"), TrimSpaces(node.serialAlpha));
        query.bindValue(QStringLiteral(":hex"), hex ? 1 : 0);
        query.bindValue(QStringLiteral(":start"), TrimSpaces(node.serialStart));
        query.bindValue(QStringLiteral(":max"), TrimSpaces(node.serialMax));
        query.bindValue(QStringLiteral(":increment"), node.serialIncrement);
        query.bindValue(QStringLiteral(":current"), TrimSpaces(node.serialCurrent));
        query.bindValue(QStringLiteral(":created"), ProductionRecord::NowUtc());
        query.bindValue(QStringLiteral(":bench"), bench_);
        if (!query.exec()) {
            return fail();
        }
    }
    SerialTaken taken;
    // A number given back after a failed board first; one another bench is taking is skipped.
    query.prepare(QStringLiteral(
        "WITH given AS (DELETE FROM serial_pool WHERE id = (SELECT id FROM serial_pool WHERE "
        "scheme = :scheme ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING value) "
        "SELECT value FROM given"));
    query.bindValue(QStringLiteral(":scheme"), scheme);
    if (!query.exec()) {
        return fail();
    }
    if (query.next()) {
        taken.value = query.value(0).toString();
        taken.code = ValidateSerialParams(node.serialAlpha, node.serialStart, node.serialMax,
                                          taken.value, node.serialIncrement, hex);
    } else {
        query.prepare(QStringLiteral(
            "SELECT current_value FROM serial_counters WHERE scheme = :scheme FOR UPDATE"));
        query.bindValue(QStringLiteral(":scheme"), scheme);
        if (!query.exec() || !query.next()) {
            return fail();
        }
        taken.value = query.value(0).toString();
        taken.code = ValidateSerialParams(node.serialAlpha, node.serialStart, node.serialMax,
                                          taken.value, node.serialIncrement, hex);
        if (taken.code == SERIAL_OK) {
            taken.valueAfter =
                AdvanceSerialValue(taken.value, node.serialMax, node.serialIncrement, hex).current;
            query.prepare(QStringLiteral(
                "UPDATE serial_counters SET current_value = :after WHERE scheme = :scheme"));
            query.bindValue(QStringLiteral(":after"), taken.valueAfter);
            query.bindValue(QStringLiteral(":scheme"), scheme);
            if (!query.exec()) {
                return fail();
            }
        }
    }
    if (taken.code != SERIAL_OK) {
        db.rollback(); // a number taken from the pool stays there
        if (taken.code == SERIAL_MAX_REACHED) {
            node.serialCurrent = taken.value;
        }
        return taken;
    }
    if (!db.commit()) {
        return NotStored(db.lastError().text());
    }
    known_.insert(scheme);
    taken.serial = node.serialAlpha + taken.value;
    if (!taken.valueAfter.isEmpty()) {
        node.serialCurrent = taken.valueAfter; // the node follows the line's counter
    }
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
    query.bindValue(QStringLiteral(":scheme"), SchemeOf(node));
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
        if (!node.isHub || !tcf::HasSerialScheme(node.serialType)) {
            continue;
        }
        query.prepare(
            QStringLiteral("SELECT current_value FROM serial_counters WHERE scheme = :scheme"));
        query.bindValue(QStringLiteral(":scheme"), SchemeOf(node));
        if (!query.exec()) {
            *problem = QStringLiteral("%1: %2").arg(Describe(), QueryFailure(query));
            return false;
        }
        if (query.next()) {
            node.serialCurrent = query.value(0).toString();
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
