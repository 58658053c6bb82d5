// The counters panel's texts and the record export's texts without a screen: the yield as the
// operator reads it, the panel without a record, the export's file name and dialog, and the
// count of attempts in an exported file.
#include "ledger/record_csv.h"
#include "pages/counters_text.h"
#include "pages/record_export_text.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

TEST(CountersText, YieldHasOneDecimalAndNeverRoundsAFailureAwayOrAPassToNothing) {
    struct Case {
        int passed;
        int failed;
        const char16_t* shown;
    };
    // 0/0 shows an en dash instead of a percentage. 1999/1 is 99.95% and 19999/1 is 99.995%, which
    // plain rounding would show as 100.0%, yet both read 99.9%. 1/1999 is 0.05% and reads 0.1%,
    // not 0.0%. 2/1 is 66.67% and reads 66.7%.
    const Case cases[] = {
        {0, 0, u"\u2013"},  {3, 0, u"100.0%"},  {0, 3, u"0.0%"},     {1, 1, u"50.0%"},
        {2, 1, u"66.7%"},   {1, 2, u"33.3%"},   {1999, 1, u"99.9%"}, {19999, 1, u"99.9%"},
        {1, 1999, u"0.1%"}, {995, 5, u"99.5%"},
    };
    for (const Case& c : cases) {
        // Only passed and failed are set; the third count keeps its default.
        OutcomeCounts counts;
        counts.passed = c.passed;
        counts.failed = c.failed;
        EXPECT_EQ(counterstext::YieldText(counts), QString::fromUtf16(c.shown))
            << c.passed << "/" << c.failed;
    }
}

TEST(CountersText, DescribesBothColumnsOrTheMissingRecord) {
    // std::nullopt means no record: the text is marked unavailable and carries no record name.
    EXPECT_FALSE(counterstext::Describe(std::nullopt).available);
    EXPECT_TRUE(counterstext::Describe(std::nullopt).recordName.isEmpty());

    ProductionCounters counters;
    // The counts print as passed, failed, yield and the third count; 1 passed of 2 gives a yield
    // of 50.0%.
    counters.run = {1, 1, 1};
    // The third count is printed as given, 13 here, although 12 passed and 0 failed.
    counters.today = {12, 0, 13};
    counters.recordName = u"/data/production-record.sqlite"_s;
    const counterstext::CountersText text = counterstext::Describe(counters);
    EXPECT_TRUE(text.available);
    EXPECT_EQ(text.run, (counterstext::CountsText{u"1"_s, u"1"_s, u"50.0%"_s, u"1"_s}));
    EXPECT_EQ(text.today, (counterstext::CountsText{u"12"_s, u"0"_s, u"100.0%"_s, u"13"_s}));
    EXPECT_EQ(text.recordName, counters.recordName);
    EXPECT_EQ(text.title, u"Production (this bench)"_s);
    // No line counts were given, so no line column is described.
    EXPECT_FALSE(text.lineToday.has_value());

    // In line mode the title names the line database, and a column counts the whole line.
    counters.recordName = u"bench@db.line:5432/line"_s;
    // 30 passed of 32 is 93.75%, shown as 93.8%.
    counters.lineToday = OutcomeCounts{30, 2, 31};
    const counterstext::CountersText line = counterstext::Describe(counters);
    // In line mode the title puts the record name after "line: " instead of "this bench".
    EXPECT_EQ(line.title, u"Production (line: bench@db.line:5432/line)"_s);
    EXPECT_EQ(line.lineToday, (counterstext::CountsText{u"30"_s, u"2"_s, u"93.8%"_s, u"31"_s}));
}

TEST(RecordExportText, NamesTheFileAfterTheDaysAndAsksToSaveCsvWithOverwriteConfirmed) {
    const recordexport::DayRange day{QDate(2024, 5, 1), QDate(2024, 5, 1)};
    const recordexport::DayRange week{QDate(2024, 5, 1), QDate(2024, 5, 7)};
    // A single day names one date; a longer range joins the first and last day with "-to-".
    EXPECT_EQ(recordexport::DefaultFileName(day), u"production-record-2024-05-01.csv"_s);
    EXPECT_EQ(recordexport::DefaultFileName(week),
              u"production-record-2024-05-01-to-2024-05-07.csv"_s);
    EXPECT_TRUE(week.IsValid());
    // A range whose last day comes before its first is invalid.
    EXPECT_FALSE((recordexport::DayRange{week.last, week.first}.IsValid()));

    // The dialog request reuses DefaultFileName for the name it suggests.
    const FileDialogRequest request = recordexport::FileRequest(week);
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.defaultName, u"production-record-2024-05-01-to-2024-05-07.csv"_s);
    EXPECT_EQ(request.filters, QStringList({u"CSV file (*.csv)"_s}));
    EXPECT_EQ(request.defaultExtension, u"csv"_s);
    EXPECT_TRUE(request.confirmOverwrite);
    EXPECT_TRUE(request.directory.isEmpty()) << "the topology file's folder";

    // The done text joins the attempt count, the range's two dates and the path.
    EXPECT_EQ(recordexport::DoneText(week, 12, u"/tmp/a.csv"_s),
              u"Exported 12 attempt(s) (2024-05-01 to 2024-05-07) to /tmp/a.csv"_s);
    const MessageRequest failed = recordexport::FailedMessage(u"disk full"_s);
    EXPECT_EQ(failed.text, u"The production record could not be exported: disk full"_s);
    EXPECT_EQ(failed.icon, MessageIcon::Warning);
}

TEST(RecordExportText, CountsTheAttemptsOfAnExportedFileWhateverItsFieldsHold) {
    RecordRow plain;
    plain.attempt.position = u"1-1-1"_s;
    RecordRow awkward;
    // A field holding a comma, CR LF, a bare LF, quotes and a non-ASCII letter. Its line ends in
    // the CSV must not be counted as extra records.
    awkward.attempt.portName = u"Line 1,\r\n\"Bench\" Ørsted\n"_s;
    // A status made only of quote characters.
    awkward.statusText = u"\"\""_s;
    for (const std::vector<RecordRow>& rows :
         {std::vector<RecordRow>{}, std::vector<RecordRow>{plain},
          std::vector<RecordRow>{awkward, plain, awkward}}) {
        const QByteArray csv = recordcsv::ToCsv(rows);
        // Each row counts once, for zero, one and three rows, whatever line ends or quotes its
        // fields hold.
        EXPECT_EQ(recordexport::CsvRecordCount(csv), static_cast<qsizetype>(rows.size()))
            << csv.toStdString();
        // The same without the last line end.
        EXPECT_EQ(recordexport::CsvRecordCount(csv.chopped(2)),
                  static_cast<qsizetype>(rows.size()));
    }
    // An empty array holds no records.
    EXPECT_EQ(recordexport::CsvRecordCount(QByteArray()), 0);
}

} // namespace
