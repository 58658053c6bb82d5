/*
 * Builds the two kinds of error a topology write can end in and turns one into a sentence for the
 * operator. A bad value names the node and, when there is one, the key. A failed write names the
 * file and the system's reason.
 */
#include "topology/tcf_data.h"

#include <QDir>

TcfWriteError TcfWriteError::BadValue(const QString& node, const QString& key,
                                      ini::TextFault fault) {
    TcfWriteError error;
    error.kind = kBadValue;
    error.node = node;
    error.key = key;
    error.detail = ini::TextFaultReason(fault);
    return error;
}

TcfWriteError TcfWriteError::WriteFailed(const QString& detail) {
    TcfWriteError error;
    error.kind = kWriteFailed;
    error.detail = detail;
    return error;
}

QString TcfWriteError::Message(const QString& file) const {
    switch (kind) {
    case kNone:
        return {};
    case kBadValue:
        // An empty key means the topology string itself cannot be a section name. WriteNode and
        // Store report that case this way.
        if (key.isEmpty()) {
            return QStringLiteral("Cannot write %1: the topology string %2").arg(node, detail);
        }
        return QStringLiteral("Cannot write %1 %2: the value %3").arg(node, key, detail);
    case kWriteFailed:
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), detail);
    }
    // Only reached for a kind the switch does not list, which then gets no message.
    return {};
}
