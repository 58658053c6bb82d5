// The serial counters of a single bench, in its topology file: a number is handed out only
// once its advanced counter is stored durably, under the file's lock, so two copies of the
// tool on one file never hand out the same number. The ledger's record thread calls these
// with copies of the topology's nodes; the event thread's nodes follow the results.
#pragma once

#include "base/expected.h"
#include "ledger/serial_taken.h"
#include "topology/tcf_item.h"

#include <QString>

#include <functional>
#include <vector>

namespace topologycounters {

// Whether the record has `serial` (counter value `value`) on a board, or never to be used
// again: such a number is passed over.
using HeldByRecord = std::function<bool(const QString& serial, const QString& value)>;

// Takes the next number of the scheme of `node` as `file` stores it now and stores the
// advanced counter; node.serialCurrent follows the file. SERIAL_OK, a serial result code
// (nothing taken), or SerialTaken::kNotStored.
SerialTaken Take(const QString& file, TcfItem& node, const HeldByRecord& held);

// What became of a number given back.
enum class GiveBack {
    kGivenBack, // the counter stepped back: the next attempt gets the number
    kSkipped,   // a later number was handed out meanwhile: this one is never used
};
// Gives `taken` back to the scheme of `node` in `file`; node.serialCurrent follows the file.
// A Problem when the counter could not be stored (the number is then skipped).
Expected<GiveBack> GiveBackNumber(const QString& file, TcfItem& node, const SerialTaken& taken);

// The end of a run: the counters of `nodes` into `file`; each node follows the file where
// another copy of the tool went further.
Expected<void> WriteBack(const QString& file, std::vector<TcfItem>& nodes);

} // namespace topologycounters
