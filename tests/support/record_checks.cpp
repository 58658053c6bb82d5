/*
 * Checks the tool's programming records against what the simulated bench reports. AcceptedSerial
 * decides which bench lines carry a serial that was issued. Two helpers find serials issued more
 * than once, one on the bench's lines and one on the stored rows. RecordRows reads yesterday to
 * tomorrow from the record file that ledgerconfig names.
 */
#include "tests/support/record_checks.h"

#include "app/ledger_config.h"
#include "hub/hub_abi.h"
#include "ledger/record_store.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSet>

#include <optional>
#include <string>

namespace testsupport {

bool AcceptedSerial(const ProgrammingRecordLine& line) {
    // A line counts only with one of the two programmed statuses and a non-empty serial.
    return (line.finalStatus == hubabi::kStatusProgrammed ||
            line.finalStatus == hubabi::kStatusProgrammedAndVerified) &&
           !line.serial.isEmpty();
}

QStringList RepeatedSerials(const std::vector<ProgrammingRecordLine>& lines) {
    QSet<QString> seen;
    QStringList repeated;
    for (const ProgrammingRecordLine& line : lines) {
        if (!AcceptedSerial(line)) {
            continue;
        }
        // A serial is listed once for each extra occurrence, so one seen three times appears
        // twice.
        if (seen.contains(line.serial)) {
            repeated.push_back(line.serial);
        }
        seen.insert(line.serial);
    }
    return repeated;
}

QStringList AcceptedSerials(const std::vector<ProgrammingRecordLine>& lines) {
    QStringList serials;
    for (const ProgrammingRecordLine& line : lines) {
        if (AcceptedSerial(line)) {
            serials.push_back(line.serial);
        }
    }
    return serials;
}

std::vector<RecordRow> RecordRows() {
    Expected<std::unique_ptr<RecordStore>> record =
        RecordStore::Open(ledgerconfig::RecordFile(), std::chrono::seconds(10));
    if (!record) {
        ADD_FAILURE() << record.Error().text.toStdString();
        return {};
    }
    const QDate today = QDate::currentDate();
    Expected<std::vector<RecordRow>> rows =
        (*record)->Rows(LocalDays(today.addDays(-1), today.addDays(1), QString()));
    if (!rows) {
        ADD_FAILURE() << rows.Error().text.toStdString();
        return {};
    }
    return *rows;
}

namespace {

std::string Describe(const std::vector<RecordRow>& rows) {
    std::string text;
    for (const RecordRow& row : rows) {
        // One line per row: UUID, serial, outcome and status code, with a missing code shown as
        // -1.
        text += QString(row.attempt.uuid + u' ' + row.serial + u' ' + row.outcome + u' ' +
                        QString::number(row.statusCode.value_or(-1)) + u'\n')
                    .toStdString();
    }
    return text;
}

} // namespace

void ExpectEveryBenchAttemptRecorded(const std::vector<ProgrammingRecordLine>& bench,
                                     const std::vector<RecordRow>& rows) {
    for (const ProgrammingRecordLine& line : bench) {
        bool found = false;
        for (const RecordRow& row : rows) {
            // The bench records a serial only when it wrote it to the board.
            if (row.attempt.uuid != line.uuid ||
                (!line.serial.isEmpty() && row.serial != line.serial)) {
                continue;
            }
            // An interrupted row matches whatever its code. Otherwise the codes must be equal, and
            // an empty statusCode never equals the bench's status.
            if (row.outcome == QLatin1String(outcome::kInterrupted) ||
                row.statusCode == line.finalStatus) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "no row for board " << line.uuid.toStdString() << " serial "
                           << line.serial.toStdString() << " status " << line.finalStatus
                           << "\nrecord:\n"
                           << Describe(rows);
    }
}

QStringList SerialsProgrammedTwice(const std::vector<RecordRow>& rows) {
    QStringList seen;
    QStringList twice;
    for (const RecordRow& row : rows) {
        // Only rows with a scheme and a serial state of "programmed" are counted.
        if (row.scheme.isEmpty() || row.serialState != QLatin1String(serialstate::kProgrammed)) {
            continue;
        }
        // Counting works as in RepeatedSerials, so a serial programmed n times appears n-1 times.
        if (seen.contains(row.serial)) {
            twice.push_back(row.serial);
        }
        seen.push_back(row.serial);
    }
    return twice;
}

} // namespace testsupport
