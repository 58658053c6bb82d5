/*
 * Implements the process-wide store of node records, kept in a vector and addressed by index, and
 * moves those records to and from a .tcf file. LoadTopology reads the whole document and appends
 * one record per section through tcf::ReadNode. It skips "Header" and any section name seen
 * before. SaveTopology opens the file through TopologyCounterFile and keeps any stored counter
 * that has gone further. It then builds a fresh document, first Header and then each marked record
 * through tcf::WriteNode, and writes it in one call. SaveSerialCurrent hands the same hub list to
 * SaveSerialCounters.
 */
#include "topology/tcf_data.h"

#include "log/logger.h"
#include "topology/ini_document.h"
#include "topology/ini_text.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_format.h"
#include "topology/topology_counter_file.h"

#include <QByteArray>

#include <vector>

namespace {

// The length is passed explicitly because a string_view need not end in NUL; used to name Header
// keys in a TcfWriteError.
QString FromKey(std::string_view key) {
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// Makes the error out-parameter optional: with a null pointer the reason is simply dropped.
void Fail(TcfWriteError* error, const TcfWriteError& reason) {
    if (error != nullptr) {
        *error = reason;
    }
}

// Pointers into `items`: they stay valid only while the vector is not resized, so callers must use
// them before any append.
std::vector<TcfItem*> SchemeHubs(std::vector<TcfItem>& items) {
    std::vector<TcfItem*> hubs;
    for (TcfItem& item : items) {
        if (item.isHub && HasSerialScheme(item.serialType)) {
            hubs.push_back(&item);
        }
    }
    return hubs;
}

// Compares the scheme definition verbatim, untrimmed, so " 0001" and "0001" count as different
// schemes; the current counter is left out because it is the value being reconciled.
bool SameScheme(const TcfItem& a, const TcfItem& b) {
    return a.serialType == b.serialType && a.serialAlpha == b.serialAlpha &&
           a.serialStart == b.serialStart && a.serialMax == b.serialMax &&
           a.serialIncrement == b.serialIncrement;
}

} // namespace

CTCFData::CTCFData() = default;
CTCFData::~CTCFData() = default;

// A function-local static, built on first call; C++ makes that first construction happen once even
// with concurrent callers.
CTCFData& CTCFData::Instance() {
    static CTCFData store;
    return store;
}

// Each accessor holds a CLogger named after itself for the call and reaches the record through
// Item, so the index must name an existing record.
int CTCFData::GetPartType(int index) const {
    CLogger log("CTCFData::GetPartType");
    return Item(index).partType;
}

void CTCFData::SetPartType(int index, int partType) {
    CLogger log("CTCFData::SetPartType");
    Item(index).partType = partType;
}

int CTCFData::GetMemoryType(int index) const {
    CLogger log("CTCFData::GetMemoryType");
    return Item(index).memoryType;
}

void CTCFData::SetMemoryType(int index, int memoryType) {
    CLogger log("CTCFData::SetMemoryType");
    Item(index).memoryType = memoryType;
}

QString CTCFData::GetUILabel(int index) const {
    CLogger log("CTCFData::GetUILabel");
    return Item(index).uiLabel;
}

void CTCFData::SetUILabel(int index, const QString& label) {
    CLogger log("CTCFData::SetUILabel");
    Item(index).uiLabel = label;
}

QString CTCFData::GetConfigFile(int index) const {
    CLogger log("CTCFData::GetConfigFile");
    return Item(index).configFile;
}

void CTCFData::SetConfigFile(int index, const QString& file) {
    CLogger log("CTCFData::SetConfigFile");
    Item(index).configFile = file;
}

bool CTCFData::GetVerifyOption(int index) const {
    CLogger log("CTCFData::GetVerifyOption");
    return Item(index).verify;
}

void CTCFData::SetVerifyOption(int index, bool verify) {
    CLogger log("CTCFData::SetVerifyOption");
    Item(index).verify = verify;
}

bool CTCFData::GetProgramRequiredOption(int index) const {
    CLogger log("CTCFData::GetProgramRequiredOption");
    return Item(index).programRequired;
}

void CTCFData::SetProgramRequiredOption(int index, bool required) {
    CLogger log("CTCFData::SetProgramRequiredOption");
    Item(index).programRequired = required;
}

int CTCFData::GetSerialType(int index) const {
    CLogger log("CTCFData::GetSerialType");
    return Item(index).serialType;
}

void CTCFData::SetSerialType(int index, int serialType) {
    CLogger log("CTCFData::SetSerialType");
    Item(index).serialType = serialType;
}

QString CTCFData::GetSerialParamAlphaVal(int index) const {
    CLogger log("CTCFData::GetSerialParamAlphaVal");
    return Item(index).serialAlpha;
}

QString CTCFData::GetSerialParamStartVal(int index) const {
    CLogger log("CTCFData::GetSerialParamStartVal");
    return Item(index).serialStart;
}

QString CTCFData::GetSerialParamMaxVal(int index) const {
    CLogger log("CTCFData::GetSerialParamMaxVal");
    return Item(index).serialMax;
}

QString CTCFData::GetSerialParamCurrentVal(int index) const {
    CLogger log("CTCFData::GetSerialParamCurrentVal");
    return Item(index).serialCurrent;
}

int CTCFData::GetSerialParamIncrementVal(int index) const {
    CLogger log("CTCFData::GetSerialParamIncrementVal");
    return Item(index).serialIncrement;
}

void CTCFData::SetSerialParamCurrentVal(int index, const QString& current) {
    CLogger log("CTCFData::SetSerialParamCurrentVal");
    Item(index).serialCurrent = current;
}

// Stores every value exactly as given, with no validation; serialType, serialParamsSet and
// saveStatus are left as they were.
void CTCFData::SetSerialParams(int index, const QString& alpha, const QString& start,
                               const QString& max, int increment, const QString& current,
                               bool hexFormat) {
    CLogger log("CTCFData::SetSerialParams");
    TcfItem& item = Item(index);
    item.serialAlpha = alpha;
    item.serialStart = start;
    item.serialMax = max;
    item.serialIncrement = increment;
    item.serialCurrent = current;
    item.serialHexFormat = hexFormat;
}

// The increment comes back as the return value and the strings through the out-parameters; the hex
// flag is not returned here.
int CTCFData::GetSerialParams(int index, QString& alpha, QString& start, QString& max,
                              QString& current) const {
    CLogger log("CTCFData::GetSerialParams");
    const TcfItem& item = Item(index);
    alpha = item.serialAlpha;
    start = item.serialStart;
    max = item.serialMax;
    current = item.serialCurrent;
    return item.serialIncrement;
}

bool CTCFData::IsItemHub(int index) const {
    CLogger log("CTCFData::IsItemHub");
    return Item(index).isHub;
}

void CTCFData::SetAsHubItem(int index, bool isHub) {
    CLogger log("CTCFData::SetAsHubItem");
    Item(index).isHub = isHub;
}

// Only ever sets the flag; marked records are the ones SaveTopology writes and reconciles against
// the file.
void CTCFData::SetSaveStatus(int index) {
    CLogger log("CTCFData::SetSaveStatus");
    Item(index).saveStatus = true;
}

// Plain operator[] with no range check: the caller guarantees 0 <= index < Count().
TcfItem& CTCFData::Item(int index) {
    return items_[static_cast<std::size_t>(index)];
}

const TcfItem& CTCFData::Item(int index) const {
    return items_[static_cast<std::size_t>(index)];
}

int CTCFData::Count() const {
    return static_cast<int>(items_.size());
}

// Linear scan with case-sensitive QString equality; the lowest index wins when topologies repeat.
int CTCFData::GetTcfItem(const QString& topology) const {
    CLogger log("CTCFData::GetTcfItem");
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].topology == topology) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Appends without checking for an existing topology; all other fields keep TcfItem's defaults.
// Appending may reallocate, so references obtained earlier from Item no longer hold.
int CTCFData::SetTcfItem(const QString& topology, const QString& label) {
    CLogger log("CTCFData::SetTcfItem");
    TcfItem item;
    item.topology = topology;
    item.uiLabel = label;
    items_.push_back(std::move(item));
    return static_cast<int>(items_.size()) - 1;
}

void CTCFData::ClearTopology() {
    CLogger log("CTCFData::ClearTopology");
    items_.clear();
}

// Appends to the records already held, never clearing them; an empty path returns false with
// nothing changed.
bool CTCFData::LoadTopology(const QString& file, QStringList* repeatedSections) {
    CLogger log("CTCFData::LoadTopology");
    if (file.isEmpty()) {
        return false;
    }
    ini::IniDocument document;
    QString reason;
    // A read failure is only logged, not returned: the Count check below then decides, so an
    // unreadable file still ends in false unless the document yields a Count of at least 1.
    if (document.Read(file, &reason) == ini::IniDocument::ReadStatus::kFailed) {
        log.Log(CLogger::kLevelMessage, "Cannot read %s: %s", qUtf8Printable(file),
                qUtf8Printable(reason));
    }
    // Count must be at least 1, but it does not bound what is read: Count=1 with three node
    // sections still loads three nodes.
    const int count = ini::ReadProfileInt(document.Value(tcf::kHeaderSection, tcf::kCountKey), 0);
    if (count < 1) {
        return false;
    }
    // Every section but "Header" is a node, wherever "Header" stands. A section whose name
    // repeats an earlier one is skipped: every lookup and write by that name reaches the
    // first, so a node built from the repeat would write its stale counter over the first
    // one's and hand its numbers out again.
    items_.reserve(items_.size() + static_cast<std::size_t>(document.SectionCount()));
    for (int section = 0; section < document.SectionCount(); ++section) {
        const std::string_view name = document.SectionName(section);
        if (ini::NamesEqual(name, tcf::kHeaderSection)) {
            continue;
        }
        // ReadNode also keeps the raw section bytes, so a save writes the node back under the very
        // same name.
        const QString topology = ini::DecodeText(name);
        if (document.FirstOfName(section) != section) {
            log.Log(CLogger::kLevelMessage,
                    "Section [%s] repeats an earlier section and is skipped",
                    qUtf8Printable(topology));
            if (repeatedSections != nullptr) {
                repeatedSections->push_back(topology);
            }
            continue;
        }
        items_.push_back(tcf::ReadNode(document, section, topology));
    }
    return true;
}

// Resets *error first, so a successful save leaves it at kNone.
bool CTCFData::SaveTopology(const QString& file, const QString& version, TcfWriteError* error) {
    CLogger log("CTCFData::SaveTopology");
    Fail(error, TcfWriteError{});
    // Another process may be handing out numbers from this file: under its lock, a counter
    // that went further there for the same scheme is kept, never written back to an older
    // value.
    TopologyCounterFile stored(file);
    // Without the file open under TopologyCounterFile nothing is reconciled or written.
    if (!stored.IsOpen()) {
        const TcfWriteError failure = TcfWriteError::WriteFailed(stored.Problem());
        log.Log(CLogger::kLevelMessage, "%s", qUtf8Printable(failure.Message(file)));
        Fail(error, failure);
        return false;
    }
    // Only marked records are reconciled, because only they are written below. For example, memory
    // holds "0005" while the file holds "0007" for the same scheme: the record takes "0007", both
    // in the file and in memory.
    for (TcfItem* item : SchemeHubs(items_)) {
        const std::optional<TcfItem> before = stored.StoredNode(*item);
        if (item->saveStatus && before && SameScheme(*before, *item) &&
            IsCounterFurther(before->serialCurrent, item->serialCurrent)) {
            log.Log(CLogger::kLevelMessage, "%s : keeping the stored counter %s instead of %s",
                    qUtf8Printable(item->topology), qUtf8Printable(before->serialCurrent),
                    qUtf8Printable(item->serialCurrent));
            item->serialCurrent = before->serialCurrent;
        }
    }
    // The file is built in memory exactly as writing key by key into an empty file would
    // build it, then replaces the old one in one step.
    ini::IniDocument document;
    // Header's count is that of all records held, including unmarked ones that are not written.
    const QByteArray count = QByteArray::number(Count());
    const QByteArray versionBytes = ini::EncodeText(version);
    document.SetValue(tcf::kHeaderSection, tcf::kCountKey, ini::ViewOf(count));
    const ini::TextFault versionFault =
        document.SetValue(tcf::kHeaderSection, tcf::kVersionKey, ini::ViewOf(versionBytes));
    TcfWriteError failure;
    if (versionFault != ini::TextFault::kNone) {
        failure = TcfWriteError::BadValue(FromKey(tcf::kHeaderSection), FromKey(tcf::kVersionKey),
                                          versionFault);
    }
    // Stops at the first value the document refuses; WriteNode names the offending key, or leaves
    // it empty when the section name is at fault.
    for (std::size_t i = 0; failure.kind == TcfWriteError::kNone && i < items_.size(); ++i) {
        const TcfItem& item = items_[i];
        if (!item.saveStatus) {
            continue;
        }
        QString key;
        const ini::TextFault fault = tcf::WriteNode(document, item, &key);
        if (fault != ini::TextFault::kNone) {
            failure = TcfWriteError::BadValue(item.topology, key, fault);
        }
    }
    // `stored` stays in scope until return, so the write takes place while it is still open.
    if (failure.kind == TcfWriteError::kNone) {
        QString reason;
        if (document.Write(file, &reason)) {
            return true;
        }
        failure = TcfWriteError::WriteFailed(reason);
    }
    log.Log(CLogger::kLevelMessage, "%s", qUtf8Printable(failure.Message(file)));
    Fail(error, failure);
    return false;
}

// Static: reads the file independently of the store's records. A Version key that is present but
// empty gives an empty string, not "0.0.0". A longer value is cut to kVersionLimit characters
// without splitting a surrogate pair.
QString CTCFData::GetTopologyVersion(const QString& file) {
    ini::IniDocument document;
    // A file that is missing or cannot be read holds no version: the empty document says so.
    static_cast<void>(document.Read(file));
    const std::optional<std::string_view> version =
        document.Value(tcf::kHeaderSection, tcf::kVersionKey);
    if (!version) {
        return QString::fromLatin1(tcf::kMissingVersion);
    }
    return tcf::LimitText(ini::DecodeText(*version), kVersionLimit);
}

bool CTCFData::SaveSerialCurrent(const QString& file, TcfWriteError* error) {
    // Only the SERCURRENT lines change; everything else in the file keeps its bytes.
    TcfWriteError failure;
    // Every hub with a serial scheme goes in, marked by SetSaveStatus or not; *error is always
    // assigned, and holds kNone after success.
    const bool saved = SaveSerialCounters(file, SchemeHubs(items_), &failure);
    Fail(error, failure);
    return saved;
}
