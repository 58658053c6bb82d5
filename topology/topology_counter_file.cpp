/*
 * Opens a topology file under its lock, reads the serial counters as they are stored, and writes
 * changed SERCURRENT values back. The constructor records the first problem it meets in problem_:
 * the file's place, then the lock, then the read. Every later step depends on IsOpen(). Store
 * edits a copy of the document and, after a successful write, reparses the written bytes.
 * SaveSerialCounters chains these steps for one save.
 */
#include "topology/topology_counter_file.h"

#include "topology/ini_text.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_format.h"
#include "topology/text_limit.h"

#include <QFileInfo>

namespace {

// A folder or device in the file's place gets no lock file beside it.
QString PlaceProblem(const QString& file) {
    const QFileInfo info(file);
    return info.exists() && !info.isFile() ? QStringLiteral("not a regular file") : QString();
}

} // namespace

TopologyCounterFile::TopologyCounterFile(const QString& file, std::chrono::milliseconds wait)
    : file_(file), problem_(PlaceProblem(file)) {
    // A folder or device in the file's place takes no lock, so no lock file is created beside it.
    if (!problem_.isEmpty()) {
        return;
    }
    // The lock is taken before the read, so the content read stays unchanged by other holders
    // until this object is destroyed.
    lock_.emplace(file, wait);
    if (!lock_->IsHeld()) {
        problem_ = lock_->Problem();
        return;
    }
    QString reason;
    // Only a failed read is a problem. Any other status, such as a file that does not exist yet,
    // leaves an empty document.
    if (document_.Read(file_, &reason) == ini::IniDocument::ReadStatus::kFailed) {
        problem_ = reason;
    }
}

std::optional<TcfItem> TopologyCounterFile::StoredNode(const TcfItem& node) const {
    // The section is addressed by the bytes it was read under, so a name that is not UTF-8 still
    // matches.
    const QByteArray name = tcf::SectionBytes(node);
    const int section = document_.FindSection(ini::ViewOf(name));
    if (section < 0) {
        return std::nullopt;
    }
    return tcf::ReadNode(document_, section, node.topology);
}

std::optional<QString> TopologyCounterFile::StoredCounter(const TcfItem& node) const {
    const QByteArray name = tcf::SectionBytes(node);
    const std::optional<std::string_view> value =
        document_.Value(ini::ViewOf(name), tcf::kSerialCurrentKey);
    if (!value) {
        return std::nullopt;
    }
    // Cut like any other text read from the file, to kTextLimit UTF-16 units without splitting a
    // surrogate pair.
    return tcf::LimitText(ini::DecodeText(*value), kTextLimit);
}

bool TopologyCounterFile::Store(const std::vector<const TcfItem*>& nodes, TcfWriteError* error) {
    if (!IsOpen()) { // callers check first; nothing is written without the lock
        *error = TcfWriteError::WriteFailed(problem_);
        return false;
    }
    // A fault on a later node then leaves document_ and the file exactly as they were.
    ini::IniDocument changed = document_;
    for (const TcfItem* node : nodes) {
        const QByteArray section = tcf::SectionBytes(*node);
        const QByteArray current = ini::EncodeText(node->serialCurrent);
        // Checked before SetValue, so a topology string that cannot be a section name is reported
        // with an empty key.
        ini::TextFault fault = ini::IniDocument::CheckSectionName(ini::ViewOf(section));
        if (fault != ini::TextFault::kNone) {
            *error = TcfWriteError::BadValue(node->topology, QString(), fault);
            return false;
        }
        fault =
            changed.SetValue(ini::ViewOf(section), tcf::kSerialCurrentKey, ini::ViewOf(current));
        if (fault != ini::TextFault::kNone) {
            *error = TcfWriteError::BadValue(
                node->topology, QString::fromLatin1(tcf::kSerialCurrentKey.data()), fault);
            return false;
        }
    }
    // When every value already matched the file, it is not rewritten.
    if (!changed.Modified()) {
        return true;
    }
    QString reason;
    if (!changed.Write(file_, &reason)) {
        *error = TcfWriteError::WriteFailed(reason);
        return false;
    }
    // Reparsing the written bytes makes Modified() start false again for the next Store.
    document_ = ini::IniDocument(changed.ToBytes()); // as it is on disk now, unmodified
    return true;
}

bool SaveSerialCounters(const QString& file, const std::vector<TcfItem*>& nodes,
                        TcfWriteError* error) {
    if (nodes.empty()) {
        return true; // nothing to write, the file is not touched
    }
    // Uses the lock's default wait.
    TopologyCounterFile stored(file);
    if (!stored.IsOpen()) {
        *error = TcfWriteError::WriteFailed(stored.Problem());
        return false;
    }
    for (TcfItem* node : nodes) {
        const std::optional<QString> current = stored.StoredCounter(*node);
        // The node adopts the stored counter only when IsCounterFurther ranks it ahead of the
        // node's own. Its own value is written otherwise.
        if (current && IsCounterFurther(*current, node->serialCurrent)) {
            node->serialCurrent = *current;
        }
    }
    return stored.Store({nodes.begin(), nodes.end()}, error);
}
