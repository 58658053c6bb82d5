// The operator's way to export the production record, without widgets: the days asked for,
// the save dialog's request, and what the operator is told afterwards.
#pragma once

#include "app/sheet_window.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace recordexport {

inline constexpr const char* kRangeTitle = "Export Record";
inline constexpr const char* kFileTitle = "Export Production Record";
inline constexpr const char* kFirstDayLabel = "First day:";
inline constexpr const char* kLastDayLabel = "Last day:";
inline constexpr const char* kRangeHint = "Whole days, local time, both included.";
inline constexpr const char* kDateFormat = "yyyy-MM-dd";
inline constexpr const char* kFileFilter = "CSV file (*.csv)";
inline constexpr const char* kFailedCaption = "Export Record";
inline constexpr const char* kFailed = "The production record could not be exported: %1";
// "Exported 12 attempt(s) (2024-05-01 to 2024-05-07) to PATH"
inline constexpr const char* kDone = "Exported %1 attempt(s) (%2) to %3";

// Whole local days, both included.
struct DayRange {
    QDate first;
    QDate last;

    bool IsValid() const { return first.isValid() && last.isValid() && first <= last; }
    bool operator==(const DayRange&) const = default;
};

// "2024-05-01", or "2024-05-01 to 2024-05-07".
QString DaysText(const DayRange& days);
// production-record-2024-05-01.csv, or production-record-2024-05-01-to-2024-05-07.csv.
QString DefaultFileName(const DayRange& days);
// The save dialog (in the topology file's folder, which the sheet fills in).
FileDialogRequest FileRequest(const DayRange& days);
QString DoneText(const DayRange& days, qsizetype attempts, const QString& path);
MessageRequest FailedMessage(const QString& problem);
// The records after the header line of CSV text (a quoted field may hold line breaks).
qsizetype CsvRecordCount(const QByteArray& csv);

} // namespace recordexport
