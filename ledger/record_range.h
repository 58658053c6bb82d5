// Which rows of the production record: from (inclusive) to (exclusive) in UTC, of one bench or
// of all.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

struct RecordRange {
    QDateTime fromUtc;
    QDateTime toUtc;
    QString bench; // empty: every bench
};

// Whole local days from `first` to `last` (inclusive) of `bench` (empty: every bench).
RecordRange LocalDays(const QDate& first, const QDate& last, const QString& bench);

// A bound of a range as the record writes times (ISO 8601 UTC with milliseconds). Times are
// written with four-digit years, so a bound outside years 1 to 9999 (the day after
// 9999-12-31, or the first hours of year 1 east of UTC) has no text: every written time lies
// on its side and that end of the range stays open.
std::optional<QString> BoundText(const QDateTime& time);
