// Reading the production record back in tests, and holding it against the simulated bench's
// own programming record.
#pragma once

#include "ledger/production_record.h"
#include "ledger/record_location.h"
#include "tests/support/sim_bench.h"

#include <gtest/gtest.h>

#include <QDate>

#include <optional>
#include <vector>

namespace testsupport {

// Every row of this sandbox's production record (yesterday to tomorrow, every bench).
inline std::vector<RecordRow> RecordRows() {
    QString problem;
    const std::unique_ptr<ProductionRecord> record =
        ProductionRecord::OpenFile(recordlocation::RecordFile(), &problem);
    if (record == nullptr) {
        ADD_FAILURE() << problem.toStdString();
        return {};
    }
    const QDate today = QDate::currentDate();
    std::optional<std::vector<RecordRow>> rows =
        record->Rows(LocalDays(today.addDays(-1), today.addDays(1), QString()), &problem);
    if (!rows) {
        ADD_FAILURE() << problem.toStdString();
        return {};
    }
    return *rows;
}

// Every attempt the bench made has its row: the same board (UUID), serial and final status.
// A row the tool could not settle (interrupted) matches by board and serial alone.
inline void ExpectEveryBenchAttemptRecorded(const std::vector<ProgrammingRecordLine>& bench,
                                            const std::vector<RecordRow>& rows) {
    for (const ProgrammingRecordLine& line : bench) {
        bool found = false;
        for (const RecordRow& row : rows) {
            // The bench records a serial only when it wrote it to the board.
            if (row.attempt.uuid != line.uuid ||
                (!line.serial.isEmpty() && row.serial != line.serial)) {
                continue;
            }
            if (row.outcome == QLatin1String(outcome::kInterrupted) ||
                row.statusCode == line.finalStatus) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "no row for board " << line.uuid.toStdString() << " serial "
                           << line.serial.toStdString() << " status " << line.finalStatus
                           << "\nrecord:\n"
                           <<
            [&] {
                std::string text;
                for (const RecordRow& row : rows) {
                    text += QString(row.attempt.uuid + u' ' + row.serial + u' ' + row.outcome +
                                    u' ' + QString::number(row.statusCode.value_or(-1)) + u'\n')
                                .toStdString();
                }
                return text;
            }();
    }
}

// Serial numbers the record has as programmed on more than one row.
inline QStringList SerialsProgrammedTwice(const std::vector<RecordRow>& rows) {
    QStringList seen;
    QStringList twice;
    for (const RecordRow& row : rows) {
        if (row.scheme.isEmpty() || row.serialState != QLatin1String(serialstate::kProgrammed)) {
            continue;
        }
        if (seen.contains(row.serial)) {
            twice.push_back(row.serial);
        }
        seen.push_back(row.serial);
    }
    return twice;
}

} // namespace testsupport
