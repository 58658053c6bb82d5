// The serial ledger: the one owner of a serial number's life in a run, and of the production
// record's rows. The sheet calls it when it prepares a hub (a number is handed out, stored
// durably and recorded as reserved before anything reaches the library), when a hub's final
// status arrives (success keeps the number, failure gives it back to the next attempt) and
// when the run ends (what is still open is skipped, the counters are written back). A board
// that leaves before its final status, and a preparation that fails, settle here too.
#pragma once

#include "ledger/attempt_info.h"
#include "ledger/counter_store.h"
#include "ledger/production_record.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CTCFData;

// What became of a settled number that went back to its scheme.
struct GiveBackProblem {
    QString position; // the node whose counter could not be stored
    QString problem;
};

class SerialLedger {
public:
    explicit SerialLedger(CTCFData& store);
    ~SerialLedger();
    SerialLedger(const SerialLedger&) = delete;
    SerialLedger& operator=(const SerialLedger&) = delete;

    // Where the counters live (the topology file in use by default).
    void SetCounterStore(std::shared_ptr<CounterStore> counters);
    CounterStore* Counters() const { return counters_.get(); }
    // The production record of `bench`; without one, programming goes on unrecorded.
    void SetRecord(std::unique_ptr<ProductionRecord> record, const QString& bench);
    ProductionRecord* Record() const { return record_.get(); }
    QString Bench() const { return bench_; }
    // Tells the operator, once per run, that the record cannot be written.
    void SetRecordProblemReporter(std::function<void(const QString&)> report);

    // A run begins: its id, execution option and topology file go into every row.
    void BeginRun(const QString& execution, const QString& topologyFile);
    const RunInfo& Run() const { return run_; }

    // Preparation of one hub. HandOut takes the next number of the node's counter scheme
    // (SERIAL_OK, a serial result code, or SerialTaken::kNotStored); Reserve records a hub
    // prepared without a counter number (a UUID serial, none, a firmware image).
    SerialTaken HandOut(const AttemptInfo& attempt, TcfItem& node);
    void Reserve(const AttemptInfo& attempt, const QString& serial);
    // The hub's preparation failed after HandOut or Reserve: its number goes back.
    std::optional<GiveBackProblem> PreparationFailed(const QString& devicePath,
                                                     const QString& reason);
    // START's preparation failed, or the manager did not start: every attempt it opened goes
    // back, latest first, so each counter steps back along the chain it came.
    std::vector<GiveBackProblem> GiveBackPreparation(const QString& reason);
    // START's preparation begins and ends; the attempts it opens stay open until their boards
    // report, but GiveBackPreparation can take them back until it ends.
    void BeginPreparation() {
        preparation_.clear();
        inPreparation_ = true;
    }
    void EndPreparation() {
        preparation_.clear();
        inPreparation_ = false;
    }

    // A final status for the board at `devicePath`: success keeps its number, failure gives
    // it back. False when the board has no open attempt (not prepared by this run, or
    // reported before).
    bool Settle(const QString& devicePath, int status, const QString& statusText,
                std::optional<GiveBackProblem>* problem);
    // The board left before its final status: its number is skipped.
    void Leave(const QString& devicePath);
    // The run ended: open attempts are skipped, the counters written back. False with the
    // reason when the write-back failed.
    bool EndRun(QString* problem);

    int OpenAttempts() const { return static_cast<int>(open_.size()); }
    // This run's and today's counters from the record; nothing without a record.
    std::optional<ProductionCounters> CurrentCounters();

private:
    struct Attempt {
        QString topology;
        std::optional<qint64> row;        // the record's row, when it could be written
        std::optional<SerialTaken> taken; // a counter scheme's number
        bool hasSerial = false;           // any serial number went into the block
    };

    void Open(const QString& devicePath, Attempt attempt);
    // The reserved row of an attempt.
    RecordRow Reservation(const AttemptInfo& attempt, const QString& serial,
                          const QString& scheme) const;
    std::optional<qint64> ReserveRow(const RecordRow& row);
    void SettleRow(const Attempt& attempt, const QString& outcome, const QString& serialState,
                   std::optional<int> status, const QString& statusText);
    // Never used: the board left, came again or the run ended before its final status.
    void SettleSkipped(const Attempt& attempt);
    // The number goes back; the serial state the record gets for it.
    QString GiveBack(const Attempt& attempt, std::optional<GiveBackProblem>* problem);
    void RecordProblem(const QString& problem);

    CTCFData& store_;
    std::shared_ptr<CounterStore> counters_;
    std::unique_ptr<ProductionRecord> record_;
    QString bench_;
    std::function<void(const QString&)> reportRecordProblem_;
    bool recordProblemTold_ = false;
    RunInfo run_;
    std::map<QString, Attempt> open_;  // by board key
    std::vector<QString> preparation_; // board keys START's preparation opened, in order
    bool inPreparation_ = false;
};
