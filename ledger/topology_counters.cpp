#include "ledger/topology_counters.h"

#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"
#include "topology/topology_counter_file.h"

#include <QDir>

namespace topologycounters {

namespace {

// A file that records a handful of hand-edits going backwards is still useful; one whose
// whole remaining range is on boards is not.
constexpr int kMostNumbersPassedOver = 100000;

} // namespace

SerialTaken Take(const QString& file, TcfItem& node, const HeldByRecord& held) {
    if (file.isEmpty()) {
        return SerialTaken::NotStored(QStringLiteral("no topology file is in use"));
    }
    // The counter as the file holds it now, under the file's lock: another copy of the tool
    // may hand out numbers from the same file.
    TopologyCounterFile counters(file);
    if (!counters.IsOpen()) {
        return SerialTaken::NotStored(TcfWriteError::WriteFailed(counters.Problem()).Message(file));
    }
    const std::optional<QString> stored = counters.StoredCounter(node);
    if (!stored) {
        return SerialTaken::NotStored(QStringLiteral("%1 holds no counter for %2")
                                          .arg(QDir::toNativeSeparators(file), node.topology));
    }
    node.serialCurrent = *stored;
    const bool hex = node.serialType == kSerialSchemeHex;
    SerialTaken taken;
    for (int passed = 0;; ++passed) {
        taken.code = ValidateSerialParams(node.serialAlpha, node.serialStart, node.serialMax,
                                          node.serialCurrent, node.serialIncrement, hex);
        if (taken.code != SERIAL_OK) {
            break;
        }
        taken.value = node.serialCurrent;
        taken.serial = node.serialAlpha + node.serialCurrent;
        taken.valueAfter =
            AdvanceSerialValue(node.serialCurrent, node.serialMax, node.serialIncrement, hex)
                .current;
        // A counter moved back by hand (or an old copy of the file) must not put a number the
        // record has on a board onto another one.
        if (!held || !held(taken.serial, taken.value) || passed == kMostNumbersPassedOver) {
            break;
        }
        node.serialCurrent = taken.valueAfter;
    }
    if (taken.code != SERIAL_OK) {
        if (node.serialCurrent != *stored) {
            TcfWriteError error;
            if (!counters.Store({&node}, &error)) {
                return SerialTaken::NotStored(error.Message(file));
            }
        }
        return taken;
    }
    // Without the advanced counter on disk the number could be handed out twice.
    node.serialCurrent = taken.valueAfter;
    TcfWriteError error;
    if (!counters.Store({&node}, &error)) {
        node.serialCurrent = *stored;
        return SerialTaken::NotStored(error.Message(file));
    }
    return taken;
}

Expected<GiveBack> GiveBackNumber(const QString& file, TcfItem& node, const SerialTaken& taken) {
    TopologyCounterFile counters(file);
    if (!counters.IsOpen()) {
        return Problem::Failed(TcfWriteError::WriteFailed(counters.Problem()).Message(file));
    }
    const std::optional<QString> stored = counters.StoredCounter(node);
    if (!stored || *stored != taken.valueAfter) {
        // A later number was handed out meanwhile, here or by another copy of the tool.
        if (stored && IsCounterFurther(*stored, node.serialCurrent)) {
            node.serialCurrent = *stored;
        }
        return GiveBack::kSkipped;
    }
    node.serialCurrent = taken.value;
    TcfWriteError error;
    if (!counters.Store({&node}, &error)) {
        node.serialCurrent = taken.valueAfter; // as the file still holds it
        return Problem::Failed(error.Message(file));
    }
    return GiveBack::kGivenBack;
}

Expected<void> WriteBack(const QString& file, std::vector<TcfItem>& nodes) {
    if (file.isEmpty()) {
        return Problem::Failed(QStringLiteral("no topology file is in use"));
    }
    std::vector<TcfItem*> counters;
    for (TcfItem& node : nodes) {
        counters.push_back(&node);
    }
    TcfWriteError error;
    if (!SaveSerialCounters(file, counters, &error)) {
        return Problem::Failed(error.Message(file));
    }
    return {};
}

} // namespace topologycounters
