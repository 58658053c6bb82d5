// Which rows of the production record: from (inclusive) to (exclusive) in UTC, of one bench or
// of all.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

struct RecordRange {
    QDateTime fromUtc;
    QDateTime toUtc;
    QString bench; // empty: every bench
};

// Whole local days from `first` to `last` (inclusive) of `bench` (empty: every bench).
RecordRange LocalDays(const QDate& first, const QDate& last, const QString& bench);
