// Topology files (.tcf) written for tests key by key as the tool stores them, so a test states
// exactly what is on disk, and single values read back.
#pragma once

#include "topology/tcf_item.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace testsupport {

struct TopologyNode {
    QString topology;
    QString label;
    bool hub = true;
    int partType = kPartFennel;
    int memoryType = kMemoryNone;
    bool verify = false;
    bool program = false;
    QString file;
    int serialType = kSerialNone;
    QString alpha;
    QString start;
    QString max;
    int increment = 1;
    QString current;

    // A position that is not a hub: a controller or a device.
    static TopologyNode Controller(const QString& topology);
    static TopologyNode Device(const QString& topology) { return Controller(topology); }
    static TopologyNode Hub(const QString& topology, const QString& label = QString(),
                            int memoryType = kMemoryNone, const QString& file = QString(),
                            bool program = false, bool verify = false);
    // A counter scheme (hex or decimal) that starts at `current`.
    TopologyNode& Scheme(bool hex, const QString& prefix, const QString& from, const QString& to,
                         const QString& now, int step = 1);
    TopologyNode& CopyUuid();
};

inline constexpr const char* kTopologyVersion = "2.0";

// The header section alone: Count and Version (none when `version` is null).
QByteArray TopologyHeader(int count, const char* version = kTopologyVersion);
// One node's section.
QByteArray TopologySection(const TopologyNode& node);
// A whole file: the header counting `nodes`, then their sections.
QByteArray TopologyText(const std::vector<TopologyNode>& nodes,
                        const char* version = kTopologyVersion);
bool WriteTopologyFile(const QString& path, const std::vector<TopologyNode>& nodes,
                       const char* version = kTopologyVersion);

// The value of `key` in `section` of an INI file; empty when absent.
QString ReadTopologyValue(const QString& path, const QString& section, const QString& key);

} // namespace testsupport
