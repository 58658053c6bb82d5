// The line's counters on their own, against a database of the test's own: one counter per
// scheme definition, started from the first bench's topology, numbers given back used first,
// the maximum's end, a hand-out whose answer was lost found again by its attempt, the topology
// file mirroring the line after a run, and a database that cannot be reached.
#include "ledger/line_link.h"
#include "ledger/pg_connection.h"
#include "tests/support/line_db.h"
#include "tests/support/sim_bench.h"
#include "tests/support/topology_file.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

TcfItem SchemeNode(const QString& topology, const QString& current,
                   const QString& max = u"0009"_s) {
    TcfItem node;
    node.topology = topology;
    node.isHub = true;
    node.programRequired = true;
    node.serialType = kSerialSchemeDec;
    node.serialAlpha = u"KZ"_s;
    node.serialStart = u"0001"_s;
    node.serialMax = max;
    node.serialIncrement = 1;
    node.serialCurrent = current;
    return node;
}

// A bench's side of the line, used on the test's own thread.
class Bench {
public:
    Bench(const QString& uri, const QString& name) : name_(name) {
        EnsureCoreApplication();
        Expected<std::unique_ptr<PgConnection>> connection = PgConnection::Make(uri);
        EXPECT_TRUE(connection) << connection.Error().text.toStdString();
        if (connection) {
            link_ =
                std::make_unique<LineLink>(std::shared_ptr<PgConnection>(std::move(*connection)),
                                           name, std::chrono::seconds(5), nullptr);
        }
    }

    // Takes a number as a bench does, its attempt recorded reserved in the same transaction.
    SerialTaken Take(const TcfItem& node, const QString& attemptId = QString()) {
        LineHandOut request;
        request.attemptId =
            attemptId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : attemptId;
        request.node = node;
        request.reservation.attemptId = request.attemptId;
        request.reservation.bench = name_;
        request.reservation.attempt.position = node.topology;
        request.reservation.scheme = SerialSchemeKey(node);
        request.reservation.serialState = QString::fromLatin1(serialstate::kReserved);
        request.reservation.outcome = QString::fromLatin1(outcome::kReserved);
        std::optional<SerialTaken> taken;
        link_->HandOut(request, [&taken](SerialTaken t) { taken = t; });
        EXPECT_TRUE(PumpUntil([&] { return taken.has_value(); }, 20000));
        last_ = request.reservation;
        last_.serial = taken ? taken->serial : QString();
        last_.serialIndex = taken ? taken->index : std::nullopt;
        return taken.value_or(SerialTaken::NotStored(u"no answer"_s));
    }

    // The last attempt ended before its number reached a board: its row goes to the line as
    // given back, which puts the number into the scheme's pool.
    void GiveBackLast() {
        RecordRow row = last_;
        row.serialState = QString::fromLatin1(serialstate::kGivenBack);
        row.outcome = QString::fromLatin1(outcome::kNotPrepared);
        std::optional<bool> sent;
        link_->Forward({{row, 2}}, [&sent](auto result) { sent = result.HasValue(); });
        EXPECT_TRUE(sent.value_or(false));
    }

    LineLink& Link() { return *link_; }

private:
    QString name_;
    std::unique_ptr<LineLink> link_;
    RecordRow last_;
};

TEST(LineCounterTest, BenchesDrawFromOneCounterAndGivenBackNumbersComeFirst) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    Bench first(db.Uri(), u"bench-1"_s);
    Bench second(db.Uri(), u"bench-2"_s);

    // The first bench starts the counter where its topology stands; the second bench's own
    // value does not matter any more.
    const TcfItem a = SchemeNode(u"1-1-1"_s, u"0003"_s);
    const TcfItem b = SchemeNode(u"1-2-1"_s, u"0001"_s);
    const SerialTaken t1 = first.Take(a);
    ASSERT_EQ(t1.code, SERIAL_OK) << t1.problem.toStdString();
    EXPECT_EQ(t1.serial, u"KZ0003"_s);
    EXPECT_EQ(t1.valueAfter, u"0004"_s);
    EXPECT_EQ(second.Take(b).serial, u"KZ0004"_s);

    // A number given back goes to the next attempt on any bench, before the counter moves;
    // sending the same row again gives nothing back twice.
    first.GiveBackLast();
    first.GiveBackLast();
    EXPECT_EQ(second.Take(b).serial, u"KZ0003"_s);
    EXPECT_EQ(first.Take(a).serial, u"KZ0005"_s);

    // A scheme with another definition is another counter.
    EXPECT_EQ(first.Take(SchemeNode(u"1-1-2"_s, u"0001"_s, u"0099"_s)).serial, u"KZ0001"_s);
}

TEST(LineCounterTest, TheMaximumIsHandedOutOnceThenTheSchemeIsDone) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    Bench bench(db.Uri(), u"bench-1"_s);
    const TcfItem node = SchemeNode(u"1-1-1"_s, u"0008"_s);
    EXPECT_EQ(bench.Take(node).serial, u"KZ0008"_s);
    EXPECT_EQ(bench.Take(node).serial, u"KZ0009"_s);
    // A number given back still goes out after the counter is done.
    bench.GiveBackLast();
    EXPECT_EQ(bench.Take(node).serial, u"KZ0009"_s);
    const SerialTaken done = bench.Take(node);
    EXPECT_EQ(done.code, SERIAL_MAX_REACHED);
    EXPECT_EQ(done.value, u"DONE"_s);
}

TEST(LineCounterTest, AHandOutWhoseAnswerWasLostIsFoundByItsAttempt) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    Bench bench(db.Uri(), u"bench-1"_s);
    const TcfItem node = SchemeNode(u"1-1-1"_s, u"0001"_s);
    ASSERT_EQ(bench.Take(node, u"attempt-1"_s).serial, u"KZ0001"_s);
    // The same attempt asks again (its first answer never arrived): it gets its own number,
    // not a second one.
    EXPECT_EQ(bench.Take(node, u"attempt-1"_s).serial, u"KZ0001"_s);
    EXPECT_EQ(bench.Take(node).serial, u"KZ0003"_s) << "the index drawn meanwhile is skipped";
    LineConnection line(db.Uri());
    ASSERT_TRUE(line.Open()) << line.Error().toStdString();
    EXPECT_EQ(line.Value(u"SELECT count(*) FROM attempts WHERE attempt_id = 'attempt-1'"_s).toInt(),
              1);
}

TEST(LineCounterTest, TheTopologyFileMirrorsTheLineAfterARun) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    TopologyNode hub = TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, 0, QString(), true, true)
                           .Scheme(false, u"KZ"_s, u"0001"_s, u"0009"_s, u"0001"_s);
    const QString tcf = QDir::current().absoluteFilePath(u"line.tcf"_s);
    ASSERT_TRUE(WriteTopologyFile(tcf, {hub}));

    Bench elsewhere(db.Uri(), u"bench-2"_s);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(elsewhere.Take(SchemeNode(u"1-1-1"_s, u"0001"_s)).code, SERIAL_OK);
    }
    Bench mine(db.Uri(), u"bench-1"_s);
    std::optional<Expected<std::vector<TcfItem>>> mirrored;
    mine.Link().MirrorCounters({SchemeNode(u"1-1-1"_s, u"0001"_s)}, tcf,
                               [&mirrored](auto result) { mirrored.emplace(result); });
    ASSERT_TRUE(mirrored.has_value());
    ASSERT_TRUE(*mirrored) << mirrored->Error().text.toStdString();
    EXPECT_EQ((**mirrored)[0].serialCurrent, u"0005"_s);
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s), u"0005"_s);
}

TEST(LineCounterTest, AnUnreachableDatabaseIsNamedWithTheReasonAndTheHandOutWaits) {
    EnsureCoreApplication();
    Expected<std::unique_ptr<PgConnection>> connection =
        PgConnection::Make(u"postgresql://tessaro@127.0.0.1:1/nowhere?connect_timeout=2"_s);
    ASSERT_TRUE(connection);
    std::optional<QDateTime> silentSince;
    QString why;
    LineLink link(std::shared_ptr<PgConnection>(std::move(*connection)), u"bench-1"_s,
                  std::chrono::seconds(2),
                  [&](std::optional<QDateTime> since, const QString& problem) {
                      silentSince = since;
                      why = problem;
                  });
    std::optional<Expected<void>> checked;
    link.CheckBeforeStart({}, QString(), [&checked](Expected<void> r) { checked.emplace(r); });
    ASSERT_TRUE(checked.has_value());
    ASSERT_FALSE(*checked);
    EXPECT_TRUE(checked->Error().text.startsWith(
        u"Cannot reach the line database tessaro@127.0.0.1:1/nowhere: "_s))
        << checked->Error().text.toStdString();

    // A hand-out waits while the line does not answer; dropped, it gets nothing and costs
    // nothing.
    std::optional<SerialTaken> taken;
    LineHandOut request;
    request.attemptId = u"waiting"_s;
    request.node = SchemeNode(u"1-1-1"_s, u"0001"_s);
    link.HandOut(request, [&taken](SerialTaken t) { taken = t; });
    EXPECT_FALSE(taken.has_value());
    EXPECT_TRUE(silentSince.has_value());
    EXPECT_FALSE(why.isEmpty());
    link.Drop(u"waiting"_s);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->code, SerialTaken::kNotStored);
}

} // namespace
} // namespace testsupport
