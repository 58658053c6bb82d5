/*
 * Implements record. It opens the serial ledger with the stored ledger configuration and awaits
 * its accounting of serial numbers. With --check it prints only that accounting. Otherwise it also
 * awaits the rows for the day range and bench. The rows are printed as a table with a summary and
 * the accounting, written as CSV to stdout, or written to a file through durable::ReplaceFile.
 * --csv gives safe cells and --csv-raw gives raw cells.
 */
#include "cli/record_command.h"

#include "app/ledger_config.h"
#include "cli/await.h"
#include "cli/exit_code.h"
#include "cli/problem.h"
#include "ledger/record_csv.h"
#include "ledger/serial_ledger.h"
#include "pages/counters_text.h"
#include "topology/durable_file.h"
#include "topology/tcf_data.h"

#include <QDir>

#include <cstdio>

namespace cli {

namespace {

constexpr const char* kDescription = "print the production record of some days, or export it";
constexpr const char* kFromOption = "from";
constexpr const char* kToOption = "to";
constexpr const char* kDateValue = "DATE";
constexpr const char* kFromDescription = "first day, YYYY-MM-DD (default: today)";
constexpr const char* kToDescription = "last day, YYYY-MM-DD (default: the first day)";
constexpr const char* kCsvOption = "csv";
constexpr const char* kCsvValue = "FILE|-";
constexpr const char* kCsvDescription =
    "write CSV to FILE (- for stdout) instead of printing; a field that a spreadsheet would run "
    "as a formula gets a leading apostrophe";
constexpr const char* kCsvRawOption = "csv-raw";
constexpr const char* kCsvRawDescription =
    "write CSV to FILE (- for stdout) with every field exactly as recorded, for programs";
constexpr const char* kBenchOption = "bench";
constexpr const char* kBenchValue = "NAME";
constexpr const char* kBenchDescription = "only this bench's attempts (default: every bench)";
constexpr const char* kBadDate = "--%1 needs a date as YYYY-MM-DD";
constexpr const char* kReversed = "--from is after --to";
constexpr const char* kBothCsv = "--csv and --csv-raw exclude each other";
constexpr const char* kNoRecord = "cannot read the production record %1: %2";
constexpr const char* kSummary =
    "%1 attempt(s): %2 passed, %3 failed, yield %4, %5 serial number(s) used";
constexpr const char* kExported = "%1 attempt(s) written to %2";
constexpr const char* kCheckOption = "check";
constexpr const char* kCheckDescription =
    "print only the accounting of every serial scheme's numbers; exit 1 when a number is "
    "unaccounted for";
constexpr const char* kAccount =
    "Serial numbers %1 from %2 to %3: %4 programmed, %5 quarantined, %6 given back, "
    "%7 reserved, %8 skipped, %9 unaccounted";
constexpr const char* kUnaccountedNumbers = "unaccounted in %1: %2";
constexpr const char* kNoAccounting = "cannot account for the serial numbers in %1: %2";

// Leaves date untouched when the option is absent, so the caller's default stands. Otherwise it
// overwrites date with the parsed value and returns a message naming the option when the text is
// not a valid YYYY-MM-DD date.
QString DateOption(const QCommandLineParser& parser, const char* name, QDate& date) {
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option)) {
        return QString();
    }
    // An unparsable text leaves date invalid; callers must check the returned text before relying
    // on the date.
    date = QDate::fromString(parser.value(option), Qt::ISODate);
    return date.isValid() ? QString() : QString::fromLatin1(kBadDate).arg(option);
}

// Shows the stored UTC time, which includes milliseconds, in local time to the second; a text that
// does not parse is shown as stored.
QString LocalTime(const QString& utc) {
    const QDateTime time = QDateTime::fromString(utc, Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : utc;
}

// Prints one fixed-width line per row and then a summary line. The passed and failed counts come
// from the outcome text, so a row with any other outcome counts only toward the attempt total.
void Print(const std::vector<RecordRow>& rows) {
    OutcomeCounts counts;
    for (const RecordRow& row : rows) {
        // A row with a status code shows "code text"; one without shows the text alone.
        const QString status =
            row.statusCode ? QStringLiteral("%1 %2").arg(*row.statusCode).arg(row.statusText)
                           : row.statusText;
        std::printf(
            "%s  %-12s %-10s %-14s %-12s %-12s %s  %s\n", qUtf8Printable(LocalTime(row.timeUtc)),
            qUtf8Printable(row.bench), qUtf8Printable(row.attempt.position),
            qUtf8Printable(row.serial.isEmpty() ? QStringLiteral("-") : row.serial),
            qUtf8Printable(row.serialState.isEmpty() ? QStringLiteral("-") : row.serialState),
            qUtf8Printable(row.outcome), qUtf8Printable(row.attempt.uuid), qUtf8Printable(status));
        if (row.outcome == QLatin1String(outcome::kPassed)) {
            ++counts.passed;
        } else if (row.outcome == QLatin1String(outcome::kFailed)) {
            ++counts.failed;
        }
        // A serial number counts as used only when the row has a scheme and its state is
        // programmed, quarantined, skipped or interrupted; a row in any other state adds nothing
        // to serialsUsed.
        if (!row.scheme.isEmpty() &&
            (row.serialState == QLatin1String(serialstate::kProgrammed) ||
             row.serialState == QLatin1String(serialstate::kQuarantined) ||
             row.serialState == QLatin1String(serialstate::kSkipped) ||
             row.serialState == QLatin1String(serialstate::kInterrupted))) {
            ++counts.serialsUsed;
        }
    }
    // The attempt total is rows.size(), so 10 rows with 7 passed and 2 failed show "10 attempt(s):
    // 7 passed, 2 failed", leaving one row that is neither.
    std::printf("%s\n", qUtf8Printable(QString::fromLatin1(kSummary)
                                           .arg(rows.size())
                                           .arg(counts.passed)
                                           .arg(counts.failed)
                                           .arg(counterstext::YieldText(counts))
                                           .arg(counts.serialsUsed)));
}

// The accounting of every scheme; false when a number is unaccounted for.
bool PrintAccounting(const std::vector<SchemeAccount>& accounts) {
    // Stays true for an empty list, so with no schemes nothing is unaccounted.
    bool whole = true;
    for (const SchemeAccount& account : accounts) {
        std::printf("%s\n",
                    qUtf8Printable(QString::fromLatin1(kAccount)
                                       .arg(account.scheme, account.firstValue, account.nextValue)
                                       .arg(account.programmed)
                                       .arg(account.quarantined)
                                       .arg(account.givenBack)
                                       .arg(account.reserved)
                                       .arg(account.skipped)
                                       .arg(account.unaccounted)));
        // A scheme with a gap prints its summary on stdout and its first unaccounted numbers on
        // stderr. The loop goes on so that every scheme is shown.
        if (account.unaccounted > 0) {
            whole = false;
            PrintProblem(QString::fromLatin1(kUnaccountedNumbers)
                             .arg(account.scheme, account.firstUnaccounted.join(u", ")));
        }
    }
    return whole;
}

} // namespace

// --check is a plain switch; every other option takes a value.
RecordCommand::RecordCommand()
    : Command(QStringLiteral("record"), QString::fromLatin1(kDescription)) {
    AddOption(QCommandLineOption(QString::fromLatin1(kFromOption),
                                 QString::fromLatin1(kFromDescription),
                                 QString::fromLatin1(kDateValue)));
    AddOption(QCommandLineOption(QString::fromLatin1(kToOption),
                                 QString::fromLatin1(kToDescription),
                                 QString::fromLatin1(kDateValue)));
    AddOption(QCommandLineOption(QString::fromLatin1(kCsvOption),
                                 QString::fromLatin1(kCsvDescription),
                                 QString::fromLatin1(kCsvValue)));
    AddOption(QCommandLineOption(QString::fromLatin1(kCsvRawOption),
                                 QString::fromLatin1(kCsvRawDescription),
                                 QString::fromLatin1(kCsvValue)));
    AddOption(QCommandLineOption(QString::fromLatin1(kBenchOption),
                                 QString::fromLatin1(kBenchDescription),
                                 QString::fromLatin1(kBenchValue)));
    AddOption(QCommandLineOption(QString::fromLatin1(kCheckOption),
                                 QString::fromLatin1(kCheckDescription)));
    AddLineOption();
}

QString RecordCommand::ReadArguments(const QCommandLineParser& parser) {
    ReadLineOption(parser);
    // first_ defaults to today, and last_ is set from first_ only after --from is read. So --from
    // alone covers that one day, and neither option covers today only.
    first_ = QDate::currentDate();
    QString problem = DateOption(parser, kFromOption, first_);
    last_ = first_;
    // Checks stop at the first problem: a bad --from skips reading --to, and later checks keep the
    // earlier message.
    if (problem.isEmpty()) {
        problem = DateOption(parser, kToOption, last_);
    }
    // Equal days are allowed; only a --from later than --to is refused.
    if (problem.isEmpty() && first_ > last_) {
        problem = QString::fromLatin1(kReversed);
    }
    raw_ = parser.isSet(QString::fromLatin1(kCsvRawOption));
    // Setting both CSV options is refused only when no earlier problem was found, so the first
    // problem is the one reported.
    if (problem.isEmpty() && raw_ && parser.isSet(QString::fromLatin1(kCsvOption))) {
        problem = QString::fromLatin1(kBothCsv);
    }
    // The file comes from --csv-raw when that is set, otherwise from --csv. When neither option is
    // set the value is empty, which means print.
    csv_ = parser.value(QString::fromLatin1(raw_ ? kCsvRawOption : kCsvOption));
    if (!csv_.isEmpty() && csv_ != QLatin1String("-")) {
        // A relative path is made absolute against the current directory, so messages name the
        // full path; "-" is kept as the stdout marker.
        csv_ = QDir::current().absoluteFilePath(csv_);
    }
    bench_ = parser.value(QString::fromLatin1(kBenchOption));
    check_ = parser.isSet(QString::fromLatin1(kCheckOption));
    // Empty when every argument is usable; otherwise the first problem found.
    return problem;
}

int RecordCommand::Execute() {
    SerialLedger ledger(CTCFData::Instance());
    ledger.Open(ledgerconfig::Read());
    const QString place = ledger.RecordName();
    // The accounting is read in every mode: --check needs only it, printing shows it after the
    // rows, and CSV output ignores it.
    const Expected<std::vector<SchemeAccount>> accounts =
        Await<std::vector<SchemeAccount>>([&ledger](auto done) { ledger.ReadAccounting(done); });
    // With --check no rows are read. An unreadable accounting and a scheme with any unaccounted
    // number both give kExitFailed.
    if (check_) {
        if (!accounts) {
            PrintProblem(QString::fromLatin1(kNoAccounting).arg(place, accounts.Error().text));
            return kExitFailed;
        }
        const bool whole = PrintAccounting(*accounts);
        // Flushed so the whole accounting is written before the exit code is returned, even when
        // stdout is a pipe.
        std::fflush(stdout);
        return whole ? kExitOk : kExitFailed;
    }
    const RecordRange range = LocalDays(first_, last_, bench_);
    const Expected<std::vector<RecordRow>> rows = Await<std::vector<RecordRow>>(
        [&ledger, &range](auto done) { ledger.ReadRows(range, done); });
    // A failed read of the rows ends every output mode with kExitFailed before anything is written
    // to stdout.
    if (!rows) {
        PrintProblem(QString::fromLatin1(kNoRecord).arg(place, rows.Error().text));
        return kExitFailed;
    }
    QString problem;
    const recordcsv::Cells cells = raw_ ? recordcsv::Cells::kRaw : recordcsv::Cells::kSafe;
    if (csv_.isEmpty()) {
        Print(*rows);
        // In print mode an unreadable accounting is reported on stderr but does not change the
        // exit code, which stays kExitOk once the rows were read.
        if (accounts) {
            PrintAccounting(*accounts);
        } else {
            PrintProblem(QString::fromLatin1(kNoAccounting).arg(place, accounts.Error().text));
        }
    } else if (csv_ == QLatin1String("-")) {
        // CSV to stdout gets no count line, so stdout holds only the CSV text.
        const QByteArray csv = recordcsv::ToCsv(*rows, cells);
        std::fwrite(csv.constData(), 1, static_cast<std::size_t>(csv.size()), stdout);
    } else {
        // On failure, ReplaceFile's problem text is printed and the command exits kExitFailed. On
        // success, the count and the absolute path go to stdout.
        if (!durable::ReplaceFile(csv_, recordcsv::ToCsv(*rows, cells), &problem)) {
            PrintProblem(QStringLiteral("cannot write %1: %2").arg(csv_, problem));
            return kExitFailed;
        }
        std::printf("%s\n",
                    qUtf8Printable(QString::fromLatin1(kExported).arg(rows->size()).arg(csv_)));
    }
    std::fflush(stdout);
    return kExitOk;
}

} // namespace cli
