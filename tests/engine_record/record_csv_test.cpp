// The record as CSV: a header line, RFC 4180 quoting, UTF-8; what is exported reads back the
// same, field for field, also labels with commas, quotes, line breaks and non-ASCII letters.
#include "ledger/record_csv.h"
#include "tests/engine_runs/run_fixture.h"
#include "tests/support/record_checks.h"

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// Reads RFC 4180 CSV back into lines of fields.
std::vector<QStringList> ParseCsv(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    std::vector<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.push_back(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            fields.push_back(field);
            field.clear();
            lines.push_back(fields);
            fields.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return lines;
}

TEST(RecordCsvTest, FieldsNeedingQuotesAreQuoted) {
    EXPECT_EQ(recordcsv::Line({u"plain"_s, u"a,b"_s, u"say \"hi\""_s, u"two\r\nlines"_s, u""_s}),
              QByteArray("plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\","));
    EXPECT_EQ(recordcsv::Line({u"Gr\u00F6\u00DFe"_s}), QByteArray("Gr\xC3\xB6\xC3\x9F"
                                                                  "e"));
}

class RecordExportTest : public EngineRunTest {};

TEST_F(RecordExportTest, ExportReadsBackFieldForField) {
    // The hub's label, as the operator typed it in the tree, goes into every row.
    const QString label = u"Socket \"A\", Gr\u00F6\u00DFe \u2116 1"_s;
    SimBenchJson bench;
    bench.Add(SimBoard{});
    ASSERT_TRUE(StartOn(bench, {TopologyNode::Controller(u"1-1"_s),
                                SchemeHub(u"1-1-1"_s, label, CopyExampleFile(u"fennel.cfg"_s))}));
    ASSERT_TRUE(S().ChooseOption(true));
    ASSERT_TRUE(S().RunToEnd());
    ASSERT_TRUE(S().RunToEnd());

    const QString csv = QDir::current().absoluteFilePath(u"export.csv"_s);
    const QDate today = QDate::currentDate();
    const Expected<void> exported =
        ExportRecord(Sheet(), today.addDays(-1), today.addDays(1), csv);
    ASSERT_TRUE(exported) << exported.Error().text.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<QStringList> lines = ParseCsv(file.readAll());
    const std::vector<RecordRow> rows = RecordRows();
    ASSERT_EQ(rows.size(), 2U);
    ASSERT_EQ(lines.size(), rows.size() + 1);
    EXPECT_EQ(lines[0], recordcsv::ColumnNames());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(lines[i + 1], recordcsv::Fields(rows[i]));
        EXPECT_EQ(rows[i].attempt.portName, label);
    }

    // A range without attempts gives the header alone; a place that cannot be written, a reason.
    ASSERT_TRUE(ExportRecord(Sheet(), today.addDays(-30), today.addDays(-29), csv));
    EXPECT_EQ(ParseCsv([&] {
                  QFile again(csv);
                  again.open(QIODevice::ReadOnly);
                  return again.readAll();
              }())
                  .size(),
              1U);
    const Expected<void> refused = ExportRecord(Sheet(), today, today, QDir::currentPath());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.Error().text.startsWith(u"Cannot write "_s))
        << refused.Error().text.toStdString();
}

} // namespace
} // namespace testsupport
