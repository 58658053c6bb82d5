// Where a bench's serial counters live: the topology file of a single bench, or a database a
// whole line shares. A store hands out a scheme's next number only after the advanced counter
// is stored durably, so a number is never handed out twice; a failed board gives its number
// back only while nothing was handed out after it.
#pragma once

#include "ledger/record_row.h"
#include "topology/tcf_item.h"

#include <QString>

#include <optional>

// A number taken from a counter scheme.
struct SerialTaken {
    // SERIAL_OK; a serial result code (nothing was taken); or kNotStored.
    static constexpr int kNotStored = -1;

    int code = 0;
    QString serial;     // prefix and counter value, as stored
    QString value;      // the counter value handed out
    QString valueAfter; // the counter the hand-out left
    QString problem;    // kNotStored: why (names the store and the reason)
    // The production record's row the store wrote with the number, in the same transaction.
    std::optional<qint64> recordRow;

    static SerialTaken NotStored(const QString& why) {
        SerialTaken taken;
        taken.code = kNotStored;
        taken.problem = why;
        return taken;
    }
};

// What became of a number given back.
enum class GiveBackResult {
    kGivenBack, // the next attempt gets it
    kSkipped,   // a later number was handed out meanwhile: this one is never used
    kNotStored, // the store could not be changed: the number is skipped
};

class CounterStore {
public:
    virtual ~CounterStore() = default;

    // Validates the scheme of `node` against the counter as stored now and takes its next
    // number; node.serialCurrent follows the store. A store that keeps the production record
    // too writes `reservation` (completed with the serial number) in the same transaction.
    virtual SerialTaken Take(TcfItem& node, const RecordRow& reservation) = 0;
    // Gives the number back to the scheme; *problem says why when it could not be stored.
    virtual GiveBackResult GiveBack(TcfItem& node, const SerialTaken& taken, QString* problem) = 0;
    // The end of a run: the counters of the topology in the store. False with the reason.
    virtual bool WriteBack(QString* problem) = 0;
    // Names the store for the operator and the trace.
    virtual QString Describe() const = 0;
};
