// CSheet: where a run takes its serial numbers from, checked before START. A single bench
// counts in the topology file in use; in line mode every bench of the line counts in the line
// database, which must be reachable, and no scheme may overlap another one of the line.
#include "app/sheet.h"
#include "ledger/line_counter_store.h"
#include "ledger/line_mode.h"
#include "ledger/topology_counter_store.h"
#include "log/logger.h"
#include "topology/serial_overlap.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"
#include "topology/tcf_format.h"

#include <QSet>

namespace {

constexpr const char* kSchemesOverlap =
    "The serial schemes of %1 and %2 overlap: the same number could go onto two boards.\n"
    "Give one of them another prefix or range before Programming";
constexpr const char* kLineSchemesOverlap =
    "The serial scheme of %1 overlaps the scheme %2 of the %3: the same number "
    "could go onto two boards.\nGive it another prefix or range before Programming";
constexpr const char* kLineUnreachable = "Cannot reach the %1: %2";
constexpr const char* kLineUnusable = "Cannot use the line database: %1";

// The schemes of the hubs that take numbers. In line mode positions with the same definition
// share one counter, so each definition counts once.
std::vector<SchemeRange> TopologySchemes(bool sharedCounters) {
    std::vector<SchemeRange> schemes;
    QSet<QString> keys;
    const CTCFData& store = CTCFData::Instance();
    for (int i = 0; i < store.Count(); ++i) {
        const TcfItem& node = store.Item(i);
        if (!node.isHub || !node.programRequired || !HasSerialScheme(node.serialType)) {
            continue;
        }
        const bool hex = node.serialType == kSerialSchemeHex;
        const QString key = SerialSchemeKey(node);
        if (sharedCounters && keys.contains(key)) {
            continue;
        }
        keys.insert(key);
        schemes.push_back(
            {node.topology, node.serialAlpha, hex, node.serialStart, node.serialMax, key});
    }
    return schemes;
}

} // namespace

bool CSheet::SelectCounterStore() {
    CLogger log("CSheet::SelectCounterStore");
    const QString line = linemode::ConnectionString();
    if (line.isEmpty()) {
        // The counters of the topology file in use, which Load and Save may have changed.
        lineCounters_.reset();
        ledger_.SetCounterStore(std::make_shared<TopologyCounterStore>(currentTopologyFile));
        return true;
    }
    // Never a silent fall-back to the file's counters: they would give numbers the line gave.
    if (lineCounters_ == nullptr || lineConnection_ != line) {
        QString problem;
        std::unique_ptr<SqlConnection> connection = SqlConnection::ForLine(line, &problem);
        if (connection == nullptr) {
            MessageBox(QString::fromLatin1(kLineUnusable).arg(problem), MessageIcon::Exclamation);
            return false;
        }
        lineCounters_ = std::make_shared<LineCounterStore>(std::move(connection), ledger_.Bench(),
                                                           currentTopologyFile);
        lineConnection_ = line;
        log.Log(2, "Serial counters in the %s", qUtf8Printable(lineCounters_->Describe()));
    }
    lineCounters_->SetTopologyFile(currentTopologyFile);
    ledger_.SetCounterStore(lineCounters_);
    return true;
}

bool CSheet::CheckCountersBeforeStart() {
    CLogger log("CSheet::CheckCountersBeforeStart");
    const auto refuse = [&](const QString& text) {
        log.LogText(2, text.toStdString());
        MessageBox(text, MessageIcon::Exclamation);
        return false;
    };
    if (!SelectCounterStore()) {
        return false;
    }
    const std::vector<SchemeRange> schemes = TopologySchemes(lineCounters_ != nullptr);
    // Each position counting on its own (or each scheme of the line): two overlapping ranges
    // would put one number onto two boards.
    if (const auto overlap = FindOverlappingSchemes(schemes)) {
        return refuse(QString::fromLatin1(kSchemesOverlap).arg(overlap->first, overlap->second));
    }
    if (lineCounters_ == nullptr) {
        return true;
    }
    QString problem;
    std::optional<std::vector<SchemeRange>> lineSchemes;
    if (lineCounters_->Reachable(&problem)) {
        lineSchemes = lineCounters_->LineSchemes(&problem);
    }
    if (!lineSchemes) {
        return refuse(
            QString::fromLatin1(kLineUnreachable).arg(lineCounters_->Describe(), problem));
    }
    for (const SchemeRange& mine : schemes) {
        for (const SchemeRange& theirs : *lineSchemes) {
            if (theirs.key != mine.key && SchemeRangesOverlap(mine, theirs)) {
                return refuse(QString::fromLatin1(kLineSchemesOverlap)
                                  .arg(mine.position, theirs.key, lineCounters_->Describe()));
            }
        }
    }
    MarkInterruptedAttempts();
    return true;
}
