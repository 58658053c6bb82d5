// The line's counter store on its own, against a database of the test's own: one counter per
// scheme definition, started from the first bench's topology, numbers given back used first,
// the maximum's end, and the topology file mirroring the line after a run.
#include "ledger/line_counter_store.h"
#include "ledger/production_record.h"
#include "tests/support/line_db.h"
#include "tests/support/topology_file.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"

#include <gtest/gtest.h>

#include <QDir>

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

// Takes a number as a bench does, its attempt recorded as reserved in the same statement.
SerialTaken Take(LineCounterStore& store, TcfItem& node) {
    RecordRow reservation;
    reservation.bench = u"bench"_s;
    reservation.attempt.position = node.topology;
    reservation.scheme = SerialSchemeKey(node.serialAlpha, node.serialStart, node.serialMax,
                                         node.serialIncrement, false);
    reservation.serialState = QString::fromLatin1(serialstate::kReserved);
    reservation.outcome = QString::fromLatin1(outcome::kReserved);
    return store.Take(node, reservation);
}

std::unique_ptr<LineCounterStore> Store(const QString& uri, const QString& bench,
                                        const QString& tcf = QString()) {
    QString problem;
    std::unique_ptr<SqlConnection> connection = SqlConnection::ForLine(uri, &problem);
    EXPECT_NE(connection, nullptr) << problem.toStdString();
    return connection == nullptr
               ? nullptr
               : std::make_unique<LineCounterStore>(std::move(connection), bench, tcf);
}

TEST(LineCounterTest, BenchesDrawFromOneCounterAndGivenBackNumbersComeFirst) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    auto first = Store(db.Uri(), u"bench-1"_s);
    auto second = Store(db.Uri(), u"bench-2"_s);
    ASSERT_TRUE(first && second);

    // The first bench starts the counter where its topology stands; the second bench's own
    // value does not matter any more.
    TcfItem a = SchemeNode(u"1-1-1"_s, u"0003"_s);
    TcfItem b = SchemeNode(u"1-2-1"_s, u"0001"_s);
    const SerialTaken t1 = Take(*first, a);
    ASSERT_EQ(t1.code, SERIAL_OK) << t1.problem.toStdString();
    EXPECT_EQ(t1.serial, u"KZ0003"_s);
    EXPECT_EQ(a.serialCurrent, u"0004"_s);
    const SerialTaken t2 = Take(*second, b);
    EXPECT_EQ(t2.serial, u"KZ0004"_s);
    EXPECT_EQ(b.serialCurrent, u"0005"_s);

    // A failed board's number goes to the next attempt on any bench, before the counter moves.
    QString problem;
    EXPECT_EQ(first->GiveBack(a, t1, &problem), GiveBackResult::kGivenBack);
    EXPECT_EQ(Take(*second, b).serial, u"KZ0003"_s);
    EXPECT_EQ(Take(*first, a).serial, u"KZ0005"_s);

    // A scheme with another definition is another counter.
    TcfItem other = SchemeNode(u"1-1-2"_s, u"0001"_s, u"0099"_s);
    EXPECT_EQ(Take(*first, other).serial, u"KZ0001"_s);
    const auto schemes = first->LineSchemes(&problem);
    ASSERT_TRUE(schemes.has_value()) << problem.toStdString();
    EXPECT_EQ(schemes->size(), 2U);
}

TEST(LineCounterTest, TheMaximumIsHandedOutOnceThenTheSchemeIsDone) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    auto store = Store(db.Uri(), u"bench-1"_s);
    ASSERT_TRUE(store);
    TcfItem node = SchemeNode(u"1-1-1"_s, u"0008"_s);
    EXPECT_EQ(Take(*store, node).serial, u"KZ0008"_s);
    EXPECT_EQ(Take(*store, node).serial, u"KZ0009"_s);
    const SerialTaken done = Take(*store, node);
    EXPECT_EQ(done.code, SERIAL_MAX_REACHED);
    EXPECT_EQ(node.serialCurrent, u"DONE"_s);
    // A number given back still goes out after the counter is done.
    SerialTaken nine;
    nine.value = u"0009"_s;
    QString problem;
    ASSERT_EQ(store->GiveBack(node, nine, &problem), GiveBackResult::kGivenBack);
    EXPECT_EQ(Take(*store, node).serial, u"KZ0009"_s);
    EXPECT_EQ(Take(*store, node).code, SERIAL_MAX_REACHED);
}

TEST(LineCounterTest, TheTopologyFileMirrorsTheLineAfterARun) {
    ScratchDatabase db(LineDatabaseUri());
    ASSERT_TRUE(db.Created());
    TopologyNode hub = TopologyNode::Hub(u"1-1-1"_s, u"H1"_s, 0, QString(), true, true)
                           .Scheme(false, u"KZ"_s, u"0001"_s, u"0009"_s, u"0001"_s);
    const QString tcf = QDir::current().absoluteFilePath(u"line.tcf"_s);
    ASSERT_TRUE(WriteTopologyFile(tcf, {hub}));
    CTCFData& store = CTCFData::Instance();
    store.ClearTopology();
    ASSERT_TRUE(store.LoadTopology(tcf));

    auto elsewhere = Store(db.Uri(), u"bench-2"_s);
    TcfItem theirs = SchemeNode(u"1-1-1"_s, u"0001"_s);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Take(*elsewhere, theirs).code, SERIAL_OK);
    }
    auto mine = Store(db.Uri(), u"bench-1"_s, tcf);
    QString problem;
    ASSERT_TRUE(mine->WriteBack(&problem)) << problem.toStdString();
    EXPECT_EQ(ReadTopologyValue(tcf, u"1-1-1"_s, u"SERCURRENT"_s), u"0005"_s);
}

TEST(LineCounterTest, AnUnreachableDatabaseIsNamedWithTheReason) {
    const QString uri = u"postgresql://tessaro@127.0.0.1:1/nowhere?connect_timeout=2"_s;
    auto store = Store(uri, u"bench-1"_s);
    ASSERT_TRUE(store);
    QString problem;
    EXPECT_FALSE(store->Reachable(&problem));
    EXPECT_FALSE(problem.isEmpty());
    TcfItem node = SchemeNode(u"1-1-1"_s, u"0001"_s);
    const SerialTaken taken = Take(*store, node);
    EXPECT_EQ(taken.code, SerialTaken::kNotStored);
    EXPECT_TRUE(taken.problem.startsWith(u"line database tessaro@127.0.0.1:1/nowhere: "_s))
        << taken.problem.toStdString();
    EXPECT_EQ(node.serialCurrent, u"0001"_s);
}

} // namespace
} // namespace testsupport
