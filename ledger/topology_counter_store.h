// The serial counters of a single bench: SERCURRENT in the topology file in use, taken under
// the file's lock so that other copies of the tool on the same file never get the same number.
#pragma once

#include "ledger/counter_store.h"

class TopologyCounterStore : public CounterStore {
public:
    explicit TopologyCounterStore(QString topologyFile);

    SerialTaken Take(TcfItem& node, const RecordRow& reservation) override;
    GiveBackResult GiveBack(TcfItem& node, const SerialTaken& taken, QString* problem) override;
    bool WriteBack(QString* problem) override;
    QString Describe() const override;

private:
    QString file_;
};
