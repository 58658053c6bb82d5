/*
 * Builds the texts and the save-dialog request for exporting the production record over a range of
 * whole days, and counts the records in the exported CSV.
 */
#include "pages/record_export_text.h"

#include <QDir>

#include <algorithm>

namespace recordexport {

namespace {

// kDateFormat is yyyy-MM-dd, so default file names sort by date.
QString DateText(const QDate& date) {
    return date.toString(QString::fromLatin1(kDateFormat));
}

} // namespace

QString DaysText(const DayRange& days) {
    // A one-day range is shown as a single date rather than "D to D".
    if (days.first == days.last) {
        return DateText(days.first);
    }
    return QStringLiteral("%1 to %2").arg(DateText(days.first), DateText(days.last));
}

QString DefaultFileName(const DayRange& days) {
    QString name = QStringLiteral("production-record-") + DateText(days.first);
    if (days.last != days.first) {
        name += QStringLiteral("-to-") + DateText(days.last);
    }
    return name + QStringLiteral(".csv");
}

FileDialogRequest FileRequest(const DayRange& days) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QString::fromLatin1(kFileTitle);
    request.filters = {QString::fromLatin1(kFileFilter)};
    request.defaultName = DefaultFileName(days);
    request.defaultExtension = QStringLiteral("csv");
    request.confirmOverwrite = true; // the export replaces the file
    return request;
}

QString DoneText(const DayRange& days, qsizetype attempts, const QString& path) {
    return QString::fromLatin1(kDone).arg(QString::number(attempts), DaysText(days),
                                          QDir::toNativeSeparators(path));
}

MessageRequest FailedMessage(const QString& problem) {
    MessageRequest request;
    request.text = QString::fromLatin1(kFailed).arg(problem);
    request.caption = QString::fromLatin1(kFailedCaption);
    request.icon = MessageIcon::Warning;
    return request;
}

// Counts line ends outside quoted fields, then drops the header line. Example: "h\na\nb\n" gives 3
// lines and 2 records. "h" alone gives 1 line and 0 records, and empty text gives 0 through the
// max.
qsizetype CsvRecordCount(const QByteArray& csv) {
    qsizetype lines = 0;
    bool quoted = false;
    for (const char c : csv) {
        if (c == '"') {
            quoted = !quoted; // a doubled quote inside a field toggles twice
        } else if (c == '\n' && !quoted) {
            ++lines;
        }
    }
    // Without this, "h\na" would count 1 line and report no records.
    if (!csv.isEmpty() && !csv.endsWith('\n')) {
        ++lines; // the last line without its line end
    }
    return std::max<qsizetype>(0, lines - 1);
}

} // namespace recordexport
