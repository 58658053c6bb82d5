// Ranges of whole local days reach from the first day there is to the last in any time zone,
// although the day after 9999-12-31 (and, east of UTC, the start of year 1) cannot be written
// the way the record writes its times.
#include "ledger/record_store.h"

#include <gtest/gtest.h>

#include <QDir>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets TZ for the test and puts the old value back.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone)
        : old_(qgetenv("TZ")), hadOld_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~TimeZoneScope() {
        if (hadOld_) {
            qputenv("TZ", old_);
        } else {
            qunsetenv("TZ");
        }
        ::tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    QByteArray old_;
    bool hadOld_;
};

TEST(RecordRangeTest, DaysFromTheFirstToTheLastInEveryTimeZone) {
    Expected<std::unique_ptr<RecordStore>> opened = RecordStore::Open(
        QDir::current().absoluteFilePath(u"range.sqlite"_s), std::chrono::seconds(10));
    ASSERT_TRUE(opened) << opened.Error().text.toStdString();
    RecordStore& record = **opened;
    // Noon UTC of the first day there is, of a day in between and of the last day there is.
    const std::pair<QString, QString> stored[] = {{u"first"_s, u"0001-01-01T12:00:00.000Z"_s},
                                                  {u"between"_s, u"2026-06-15T12:00:00.000Z"_s},
                                                  {u"last"_s, u"9999-12-31T12:00:00.000Z"_s}};
    for (const auto& [position, time] : stored) {
        RecordRow row;
        row.attemptId = position;
        row.timeUtc = time;
        row.bench = u"bench"_s;
        row.attempt.position = position;
        row.outcome = QString::fromLatin1(outcome::kPassed);
        const Expected<void> written =
            record.Write([&row](RecordStore::Writer& writer) { return writer.Put(row); });
        ASSERT_TRUE(written) << written.Error().text.toStdString();
    }

    struct Case {
        QDate first;
        QDate last;
        QString bench;
        QStringList positions;
    };
    const Case cases[] = {
        {QDate(1, 1, 1), QDate(9999, 12, 31), QString(), {u"first"_s, u"between"_s, u"last"_s}},
        {QDate(9999, 12, 31), QDate(9999, 12, 31), QString(), {u"last"_s}},
        {QDate(1, 1, 1), QDate(1, 1, 1), QString(), {u"first"_s}},
        // Both ends still close the range where they can be written.
        {QDate(1, 1, 2), QDate(9999, 12, 30), QString(), {u"between"_s}},
        {QDate(1, 1, 1), QDate(9999, 12, 31), u"bench"_s, {u"first"_s, u"between"_s, u"last"_s}},
        {QDate(1, 1, 1), QDate(9999, 12, 31), u"other"_s, {}},
    };
    // West of UTC, UTC, east of UTC.
    for (const char* zone : {"EST5EDT", "UTC0", "JST-9"}) {
        const TimeZoneScope scope(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.first.toString(Qt::ISODate).toStdString() +
                         ".." + c.last.toString(Qt::ISODate).toStdString() + " " +
                         c.bench.toStdString());
            const Expected<std::vector<RecordRow>> rows =
                record.Rows(LocalDays(c.first, c.last, c.bench));
            ASSERT_TRUE(rows) << rows.Error().text.toStdString();
            QStringList positions;
            for (const RecordRow& row : *rows) {
                positions.push_back(row.attempt.position);
            }
            EXPECT_EQ(positions.join(u' ').toStdString(), c.positions.join(u' ').toStdString());
        }
    }
}

} // namespace
