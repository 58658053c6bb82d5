// The serial counters stored in one topology file, for a process that shares the file with
// others: from construction to destruction it holds the file's lock, reads the counters as
// they are on disk now and stores changed ones durably. A number is handed out by reading
// the stored counter, advancing it and storing it before the lock is released, so two
// processes on one file never hand out the same number.
#pragma once

#include "topology/ini_document.h"
#include "topology/tcf_data.h"
#include "topology/tcf_item.h"
#include "topology/topology_file_lock.h"

#include <QString>

#include <optional>
#include <vector>

class TopologyCounterFile {
public:
    // Takes the lock of `file` (waiting for another holder up to `wait`) and reads the file;
    // a file that does not exist yet reads as empty.
    explicit TopologyCounterFile(const QString& file,
                                 std::chrono::milliseconds wait = TopologyFileLock::kDefaultWait);

    // The lock is held and the file was read. Otherwise Problem() says why, as words that
    // follow the file's name ("another process holds /x/line.tcf.lock", "Permission denied").
    bool IsOpen() const { return problem_.isEmpty(); }
    QString Problem() const { return problem_; }

    // The node as the file stores it now, found by the section `node` was read from; nothing
    // when the file has no such section.
    std::optional<TcfItem> StoredNode(const TcfItem& node) const;
    // The stored SERCURRENT of the node's section, if the file has that section.
    std::optional<QString> StoredCounter(const TcfItem& node) const;

    // Writes SERCURRENT of each node into its section and replaces the file durably, changing
    // nothing else in it. Nothing is written when a value cannot be stored (the reason in
    // *error) or when the file already holds these values.
    [[nodiscard]] bool Store(const std::vector<const TcfItem*>& nodes, TcfWriteError* error);

private:
    QString file_;
    QString problem_;
    std::optional<TopologyFileLock> lock_;
    ini::IniDocument document_;
};

// Writes the counters of `nodes` (hubs with a counter scheme) into `file` durably, under its
// lock. A counter another process moved further since is kept, and the node follows it:
// going back would hand its numbers out again. Nothing is written when nothing changed.
[[nodiscard]] bool SaveSerialCounters(const QString& file, const std::vector<TcfItem*>& nodes,
                                      TcfWriteError* error);
