// The line database's tables: the production record of every bench of the line, a counter
// per serial scheme that every bench draws from (the value it started from and a sequence
// counting the numbers handed out since), the numbers given back after failed attempts, used
// again first, and the numbers drawn without a row (a database restart, a hand-out that did
// not finish), recorded as skipped. docs/line-mode.md describes them.
#pragma once

#include "base/expected.h"

#include <QDeadlineTimer>
#include <QString>

class PgConnection;

namespace lineschema {

// 1: attempts, counters, pool. 2: every attempt has the ledger's id, its number's index and
// a reason; the pool keeps whole serial numbers; each scheme's numbers are accounted for.
inline constexpr int kVersion = 2;

// Creates the tables in an empty database or brings an older one up to kVersion, in one
// transaction that benches starting together take turns at.
Expected<void> Ensure(PgConnection& connection, QDeadlineTimer deadline);

// The sequence that counts the numbers handed out from the scheme's base.
QString SequenceOf(const QString& scheme);
// The advisory lock of a scheme: hand-outs share it, the search for numbers drawn without a
// row takes it alone, so it never mistakes a hand-out under way for a lost number.
qint64 LockOf(const QString& scheme);

} // namespace lineschema
