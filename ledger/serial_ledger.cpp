#include "ledger/serial_ledger.h"

#include "hub/hub_status_text.h"
#include "log/logger.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"

#include <QDateTime>
#include <QUuid>

namespace {

constexpr const char* kRecordNotWritten = "Production record not written (%1): %2";

QString BoardKeyOf(const QString& devicePath) {
    return devicePath.toCaseFolded();
}

} // namespace

SerialLedger::SerialLedger(CTCFData& store) : store_(store) {}

SerialLedger::~SerialLedger() = default;

void SerialLedger::SetCounterStore(std::shared_ptr<CounterStore> counters) {
    counters_ = std::move(counters);
}

void SerialLedger::SetRecord(std::unique_ptr<ProductionRecord> record, const QString& bench) {
    record_ = std::move(record);
    bench_ = bench;
}

void SerialLedger::SetRecordProblemReporter(std::function<void(const QString&)> report) {
    reportRecordProblem_ = std::move(report);
}

void SerialLedger::BeginRun(const QString& execution, const QString& topologyFile) {
    run_.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    run_.execution = execution;
    run_.topologyFile = topologyFile;
    recordProblemTold_ = false;
    open_.clear();
    EndPreparation();
}

void SerialLedger::RecordProblem(const QString& problem) {
    CLogger log("SerialLedger::RecordProblem");
    const QString where = record_ != nullptr ? record_->Describe() : QString();
    const QString text = QString::fromLatin1(kRecordNotWritten).arg(where, problem);
    log.LogText(2, text.toStdString());
    // The record never holds up programming: the operator hears of it once per run.
    if (!recordProblemTold_ && reportRecordProblem_) {
        recordProblemTold_ = true;
        reportRecordProblem_(text);
    }
}

RecordRow SerialLedger::Reservation(const AttemptInfo& attempt, const QString& serial,
                                    const QString& scheme) const {
    RecordRow row;
    row.timeUtc = ProductionRecord::NowUtc();
    row.bench = bench_;
    row.topologyFile = run_.topologyFile;
    row.attempt = attempt;
    row.serial = serial;
    row.scheme = scheme;
    row.serialState = serial.isEmpty() && scheme.isEmpty()
                          ? QString()
                          : QString::fromLatin1(serialstate::kReserved);
    row.outcome = QString::fromLatin1(outcome::kReserved);
    row.runId = run_.runId;
    row.execution = run_.execution;
    row.process = ProductionRecord::ThisProcess();
    return row;
}

std::optional<qint64> SerialLedger::ReserveRow(const RecordRow& row) {
    if (record_ == nullptr) {
        return std::nullopt;
    }
    QString problem;
    const std::optional<qint64> id = record_->Reserve(row, &problem);
    if (!id) {
        RecordProblem(problem);
    }
    return id;
}

void SerialLedger::SettleRow(const Attempt& attempt, const QString& outcome,
                             const QString& serialState, std::optional<int> status,
                             const QString& statusText) {
    if (record_ == nullptr || !attempt.row) {
        return;
    }
    QString problem;
    if (!record_->Settle(*attempt.row, outcome, serialState, status, statusText, &problem)) {
        RecordProblem(problem);
    }
}

void SerialLedger::SettleSkipped(const Attempt& attempt) {
    SettleRow(attempt, QString::fromLatin1(outcome::kSkipped),
              attempt.hasSerial ? QString::fromLatin1(serialstate::kSkipped) : QString(),
              std::nullopt, QString());
}

void SerialLedger::Open(const QString& devicePath, Attempt attempt) {
    const QString key = BoardKeyOf(devicePath);
    const auto earlier = open_.find(key);
    if (earlier != open_.end()) {
        // A board that never reported before it came again: its number is skipped.
        SettleSkipped(earlier->second);
    }
    open_[key] = std::move(attempt);
    if (inPreparation_) {
        preparation_.push_back(key);
    }
}

SerialTaken SerialLedger::HandOut(const AttemptInfo& attempt, TcfItem& node) {
    CLogger log("SerialLedger::HandOut");
    if (counters_ == nullptr) {
        return SerialTaken::NotStored(QStringLiteral("no counter store is set"));
    }
    const QString before = node.serialCurrent;
    const QString scheme = SerialSchemeKey(node);
    SerialTaken taken = counters_->Take(node, Reservation(attempt, QString(), scheme));
    if (taken.code == SERIAL_OK && taken.value != before) {
        log.Log(2, "%s : the stored counter is %s (it was %s here)", qUtf8Printable(node.topology),
                qUtf8Printable(taken.value), qUtf8Printable(before));
    }
    if (taken.code != SERIAL_OK) {
        return taken;
    }
    log.Log(2, "%s : serial %s handed out, counter now %s", qUtf8Printable(attempt.position),
            qUtf8Printable(taken.value), qUtf8Printable(taken.valueAfter));
    Attempt opened;
    opened.topology = node.topology;
    opened.taken = taken;
    opened.hasSerial = true;
    // Recorded as reserved before the number reaches the library (by the store itself when
    // it keeps the record too): a tool killed from here on leaves a row the next start marks
    // interrupted.
    opened.row =
        taken.recordRow ? taken.recordRow : ReserveRow(Reservation(attempt, taken.serial, scheme));
    Open(attempt.devicePath, std::move(opened));
    return taken;
}

void SerialLedger::Reserve(const AttemptInfo& attempt, const QString& serial) {
    Attempt opened;
    opened.topology = attempt.position;
    opened.hasSerial = !serial.isEmpty();
    opened.row = ReserveRow(Reservation(attempt, serial, QString()));
    Open(attempt.devicePath, std::move(opened));
}

QString SerialLedger::GiveBack(const Attempt& attempt, std::optional<GiveBackProblem>* problem) {
    if (!attempt.taken) { // no counter number: nothing to give back
        return attempt.hasSerial ? QString::fromLatin1(serialstate::kNotUsed) : QString();
    }
    const int index = store_.GetTcfItem(attempt.topology);
    if (index < 0 || counters_ == nullptr) {
        return QString::fromLatin1(serialstate::kSkipped);
    }
    QString reason;
    switch (counters_->GiveBack(store_.Item(index), *attempt.taken, &reason)) {
    case GiveBackResult::kGivenBack:
        return QString::fromLatin1(serialstate::kGivenBack);
    case GiveBackResult::kSkipped:
        return QString::fromLatin1(serialstate::kSkipped);
    case GiveBackResult::kNotStored:
        *problem = GiveBackProblem{attempt.topology, reason};
        return QString::fromLatin1(serialstate::kSkipped);
    }
    return QString::fromLatin1(serialstate::kSkipped);
}

std::optional<GiveBackProblem> SerialLedger::PreparationFailed(const QString& devicePath,
                                                               const QString& reason) {
    const auto it = open_.find(BoardKeyOf(devicePath));
    if (it == open_.end()) {
        return std::nullopt;
    }
    const Attempt attempt = std::move(it->second);
    open_.erase(it);
    std::optional<GiveBackProblem> problem;
    const QString state = GiveBack(attempt, &problem);
    SettleRow(attempt, QString::fromLatin1(outcome::kNotPrepared), state, std::nullopt, reason);
    return problem;
}

std::vector<GiveBackProblem> SerialLedger::GiveBackPreparation(const QString& reason) {
    std::vector<GiveBackProblem> problems;
    for (auto key = preparation_.rbegin(); key != preparation_.rend(); ++key) {
        if (std::optional<GiveBackProblem> problem = PreparationFailed(*key, reason)) {
            problems.push_back(*problem);
        }
    }
    EndPreparation();
    return problems;
}

bool SerialLedger::Settle(const QString& devicePath, int status, const QString& statusText,
                          std::optional<GiveBackProblem>* problem) {
    const auto it = open_.find(BoardKeyOf(devicePath));
    if (it == open_.end()) {
        return false;
    }
    const Attempt attempt = std::move(it->second);
    open_.erase(it);
    if (IsSuccessStatus(status)) {
        SettleRow(attempt, QString::fromLatin1(outcome::kPassed),
                  attempt.hasSerial ? QString::fromLatin1(serialstate::kProgrammed) : QString(),
                  status, statusText);
        return true;
    }
    // A failed board gives its number to the next attempt.
    const QString state = GiveBack(attempt, problem);
    SettleRow(attempt, QString::fromLatin1(outcome::kFailed), state, status, statusText);
    return true;
}

void SerialLedger::Leave(const QString& devicePath) {
    const auto it = open_.find(BoardKeyOf(devicePath));
    if (it == open_.end()) {
        return;
    }
    SettleSkipped(it->second);
    open_.erase(it);
}

bool SerialLedger::EndRun(QString* problem) {
    for (const auto& [key, attempt] : open_) {
        SettleSkipped(attempt);
    }
    open_.clear();
    EndPreparation();
    return counters_ == nullptr || counters_->WriteBack(problem);
}

std::optional<ProductionCounters> SerialLedger::CurrentCounters() {
    if (record_ == nullptr) {
        return std::nullopt;
    }
    QString problem;
    const std::optional<OutcomeCounts> run = record_->CountRun(run_.runId, &problem);
    const std::optional<OutcomeCounts> today =
        run ? record_->CountRange(LocalDays(QDate::currentDate(), QDate::currentDate(), bench_),
                                  &problem)
            : std::nullopt;
    if (!run || !today) {
        RecordProblem(problem);
        return std::nullopt;
    }
    ProductionCounters counters{*run, *today, record_->Describe(), std::nullopt};
    if (record_->IsLine()) {
        const std::optional<OutcomeCounts> line = record_->CountRange(
            LocalDays(QDate::currentDate(), QDate::currentDate(), QString()), &problem);
        if (!line) {
            RecordProblem(problem);
            return std::nullopt;
        }
        counters.lineToday = *line;
    }
    return counters;
}
