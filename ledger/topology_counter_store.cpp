/*
 * Keeps the serial counters in the topology file itself. Take reads a node's counter under the
 * file's lock, validates it, advances it and stores it before handing the number out. GiveBack
 * steps the counter back only when the file still holds the counter that this take left. WriteBack
 * saves the counters through the CTCFData instance. After each call, node.serialCurrent matches
 * what the file holds.
 */
#include "ledger/topology_counter_store.h"

#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"
#include "topology/topology_counter_file.h"

#include <QDir>

TopologyCounterStore::TopologyCounterStore(QString topologyFile) : file_(std::move(topologyFile)) {}

QString TopologyCounterStore::Describe() const {
    return QDir::toNativeSeparators(file_);
}

// The reservation row plays no part in this store.
SerialTaken TopologyCounterStore::Take(TcfItem& node, const RecordRow& /*reservation*/) {
    if (file_.isEmpty()) {
        return SerialTaken::NotStored(QStringLiteral("no topology file is in use"));
    }
    // The counter as the file holds it now, under the file's lock: another copy of the tool
    // may hand out numbers from the same file.
    TopologyCounterFile counters(file_);
    if (!counters.IsOpen()) {
        return SerialTaken::NotStored(
            TcfWriteError::WriteFailed(counters.Problem()).Message(file_));
    }
    // The count starts from the file's counter, not the node's in-memory value, which may be
    // behind another copy of the tool.
    const std::optional<QString> stored = counters.StoredCounter(node);
    if (!stored) {
        return SerialTaken::NotStored(
            QStringLiteral("%1 holds no counter for %2").arg(Describe(), node.topology));
    }
    node.serialCurrent = *stored;
    const bool hex = node.serialType == kSerialSchemeHex;
    SerialTaken taken;
    taken.code = ValidateSerialParams(node.serialAlpha, node.serialStart, node.serialMax,
                                      node.serialCurrent, node.serialIncrement, hex);
    // A validation failure returns its code without writing anything, so the file keeps its
    // counter.
    if (taken.code != SERIAL_OK) {
        return taken;
    }
    taken.value = node.serialCurrent;
    taken.serial = node.serialAlpha + node.serialCurrent;
    taken.valueAfter =
        AdvanceSerialValue(node.serialCurrent, node.serialMax, node.serialIncrement, hex).current;
    // Without the advanced counter on disk the number could be handed out twice.
    node.serialCurrent = taken.valueAfter;
    TcfWriteError error;
    if (!counters.Store({&node}, &error)) {
        // The write failed, so the node goes back to the counter the file still holds.
        node.serialCurrent = taken.value;
        return SerialTaken::NotStored(error.Message(file_));
    }
    return taken;
}

GiveBackResult TopologyCounterStore::GiveBack(TcfItem& node, const SerialTaken& taken,
                                              QString* problem) {
    TopologyCounterFile counters(file_);
    if (!counters.IsOpen()) {
        *problem = TcfWriteError::WriteFailed(counters.Problem()).Message(file_);
        return GiveBackResult::kNotStored;
    }
    const std::optional<QString> stored = counters.StoredCounter(node);
    // Suppose valueAfter is "6" and value is "5". If the file holds "6", "5" is written back; if
    // it holds "7", or no counter at all, nothing is written.
    if (!stored || *stored != taken.valueAfter) {
        // A later number was handed out meanwhile, here or by another copy of the tool.
        if (stored && IsCounterFurther(*stored, node.serialCurrent)) {
            node.serialCurrent = *stored;
        }
        return GiveBackResult::kSkipped;
    }
    node.serialCurrent = taken.value;
    TcfWriteError error;
    if (!counters.Store({&node}, &error)) {
        node.serialCurrent = taken.valueAfter; // as the file still holds it
        *problem = error.Message(file_);
        return GiveBackResult::kNotStored;
    }
    return GiveBackResult::kGivenBack;
}

bool TopologyCounterStore::WriteBack(QString* problem) {
    if (file_.isEmpty()) {
        *problem = QStringLiteral("no topology file is in use");
        return false;
    }
    TcfWriteError error;
    // Unlike Take and GiveBack, this does not go through TopologyCounterFile but saves through the
    // CTCFData instance.
    if (!CTCFData::Instance().SaveSerialCurrent(file_, &error)) {
        *problem = error.Message(file_);
        return false;
    }
    return true;
}
