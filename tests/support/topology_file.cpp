/*
 * Builds topology file text for tests in the INI layout the tool reads: a header section, then one
 * section per node. Which keys a node's section gets depends on whether the node is a hub and
 * whether its serial type carries a counter scheme. TopologyNode factories and chained setters
 * fill the fields, TopologySection serialises one node, and TopologyText joins the header and the
 * sections. ReadTopologyValue reads a single key back so a test can check it.
 */
#include "tests/support/topology_file.h"

#include "tests/support/files.h"

#include <QFile>

namespace testsupport {

namespace {

QByteArray Line(const char* key, const QString& value) {
    // Every line ends in CR LF; for example, Line("Count", 3) gives Count=3 followed by CR LF.
    return QByteArray(key) + '=' + value.toUtf8() + "\r\n";
}

QByteArray Line(const char* key, int value) {
    return Line(key, QString::number(value));
}

} // namespace

TopologyNode TopologyNode::Controller(const QString& topology) {
    TopologyNode node;
    node.topology = topology;
    // hub defaults to true, so this factory is the one place that clears it; Device builds the
    // same node.
    node.hub = false;
    return node;
}

TopologyNode TopologyNode::Hub(const QString& topology, const QString& label, int memoryType,
                               const QString& file, bool program, bool verify) {
    TopologyNode node;
    node.topology = topology;
    node.label = label;
    node.memoryType = memoryType;
    node.file = file;
    node.program = program;
    node.verify = verify;
    return node;
}

// Scheme and CopyUuid return the node itself so they can be chained onto Hub(...) where the node
// is built.
TopologyNode& TopologyNode::Scheme(bool hex, const QString& prefix, const QString& from,
                                   const QString& to, const QString& now, int step) {
    // The hex flag chooses the serial type, and that same type later decides the SERHEXFMT value.
    serialType = hex ? kSerialSchemeHex : kSerialSchemeDec;
    alpha = prefix;
    start = from;
    max = to;
    current = now;
    increment = step;
    return *this;
}

TopologyNode& TopologyNode::CopyUuid() {
    serialType = kSerialCopyUuid;
    return *this;
}

QByteArray TopologyHeader(int count, const char* version) {
    // TopologyText passes the real node count, but a direct caller can pass any number here.
    QByteArray text = "[Header]\r\n" + Line("Count", count);
    if (version != nullptr) {
        text += Line("Version", QString::fromLatin1(version));
    }
    return text;
}

QByteArray TopologySection(const TopologyNode& n) {
    QByteArray text = '[' + n.topology.toUtf8() + "]\r\n" + Line("UINAME", n.label) +
                      Line("ISHUB", n.hub ? 1 : 0);
    // A non-hub section stops after UINAME and ISHUB; hub fields set on such a node are not
    // written.
    if (!n.hub) {
        return text;
    }
    text += Line("PTYPE", n.partType) + Line("MEMTYPE", n.memoryType) +
            Line("VERIFY", n.verify ? 1 : 0) + Line("DOPROGRAM", n.program ? 1 : 0) +
            Line("BCFGFILE", n.file) + Line("SERTYPE", n.serialType);
    // Scheme keys are written only when HasSerialScheme accepts the serial type; otherwise the
    // section ends at SERTYPE.
    if (HasSerialScheme(n.serialType)) {
        text += Line("SERALPHA", n.alpha) + Line("SERSTART", n.start) + Line("SERMAX", n.max) +
                Line("SERINC", n.increment) + Line("SERCURRENT", n.current) +
                Line("SERHEXFMT", n.serialType == kSerialSchemeHex ? 1 : 0);
    }
    return text;
}

QByteArray TopologyText(const std::vector<TopologyNode>& nodes, const char* version) {
    QByteArray text = TopologyHeader(static_cast<int>(nodes.size()), version);
    for (const TopologyNode& node : nodes) {
        text += TopologySection(node);
    }
    return text;
}

bool WriteTopologyFile(const QString& path, const std::vector<TopologyNode>& nodes,
                       const char* version) {
    return WriteBytes(path, TopologyText(nodes, version));
}

QString ReadTopologyValue(const QString& path, const QString& section, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QString current;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // A bracketed line switches the current section. Keys are matched only inside the
        // requested section, and both section and key are compared case-insensitively; the first
        // match wins. Lines with no equals sign, or with one in first position, are ignored.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2);
        } else if (current.compare(section, Qt::CaseInsensitive) == 0) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                return line.mid(eq + 1).trimmed();
            }
        }
    }
    // A missing file, section or key all give an empty string, which cannot be told apart from an
    // empty value.
    return QString();
}

} // namespace testsupport
