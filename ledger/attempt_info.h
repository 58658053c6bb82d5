// What the production record keeps of one hub's attempt: which board, where, and what it was
// to have done. The serial number and the outcome come from the ledger.
#pragma once

#include <QString>

struct AttemptInfo {
    QString position;   // topology string
    QString portName;   // the name the tree shows for it
    QString devicePath; // the library's device path
    QString uuid;       // 32 hex digits; empty when it cannot be read
    QString instanceId; // the library's instance ID (not recorded): names a board without a UUID
    QString partFamily; // "Fennel", "Aster/Birch/Cedar/Dahlia/Elder", ...
    QString action;     // "program", "verify", "program+verify" or "firmware image"

    // What tells this board from another at the same position: its UUID, else its instance ID.
    QString BoardIdentity() const { return uuid.isEmpty() ? instanceId : uuid; }
};

// The run an attempt belongs to.
struct RunInfo {
    QString runId;
    QString execution; // "once" or "automated"
    QString topologyFile;
};
