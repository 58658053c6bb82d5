// CSheet: the Topology menu (New, Load, Save) and the tree's notifications.
#include "app/settings_store.h"
#include "app/sheet.h"
#include "hub/device_data.h"
#include "log/logger.h"
#include "topology/tcf_data.h"

namespace {

// The dialog texts pass through QString::fromLatin1, so they must stay Latin-1.
constexpr const char* kLoadDialogTitle = "Load Tolopology Config File";
constexpr const char* kLoadFilterTopology = "Tolopoly Config (*.tcf)";
constexpr const char* kLoadFilterAll = "All Files (*.*)";
constexpr const char* kSaveFilterTopology = "TopologyConfig File (*.tcf)";
constexpr const char* kSaveDefaultName = "NewTopology";
constexpr const char* kTopologyExtension = "tcf";
constexpr const char* kIncompatibleFile = "TCF file is not compatible with current version of Tool";
// Passed to RebuildTopology as failureText. The second line of each names what follows, since the
// bus is enumerated even after a failed load.
constexpr const char* kErrorLoadingTopology =
    "Error loading topology\nEnumerating current Topology";
constexpr const char* kErrorUsingTopology = "Error using topology\nEnumerating New Topology";
constexpr const char* kClearedTopology = "Cleared existing topology information";
// QString::arg fills %1 with each repeated section name that LoadTopology reports, one status line
// per name.
constexpr const char* kRepeatedSection = "Section [%1] repeats an earlier section and was skipped";
// CheckTopologyComplete appends the port name of the first incomplete hub.
constexpr const char* kIncompleteNode =
    "Configuration Error\nPlease fill all required information of node ";

} // namespace

// Goes through RebuildTopology with the defaults of its declaration, which clears the device
// table, the tree and the store before enumerating USB again.
void CSheet::OnTopologyView() {
    CLogger log("CSheet::OnTopologyView");
    RebuildTopology();
}

// An empty path from AskFile means the dialog was cancelled; Cancelled is returned and the current
// topology stays untouched.
CSheet::LoadResult CSheet::OnTopologyLoad() {
    CLogger log("CSheet::OnTopologyLoad");
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QString::fromLatin1(kLoadDialogTitle);
    request.filters = {QString::fromLatin1(kLoadFilterTopology),
                       QString::fromLatin1(kLoadFilterAll)};
    request.defaultExtension = QString::fromLatin1(kTopologyExtension);
    request.mustExist = true;
    const QString path = AskFile(request);
    if (path.isEmpty()) {
        return LoadResult::Cancelled;
    }
    return LoadTopologyFile(path);
}

// The version is checked before anything is cleared. Any difference from kVersion, compared as
// exact text, gives Incompatible and leaves the store, the tree and the current file as they were.
// With KeepFileInUse, a failed load keeps currentTopologyFile and topologySaved, although the
// store has been cleared and the bus enumerated again.
CSheet::LoadResult CSheet::LoadTopologyFile(const QString& path) {
    CLogger log("CSheet::LoadTopologyFile");
    if (CTCFData::GetTopologyVersion(path) != QLatin1String(kVersion)) {
        MessageBox(QString::fromLatin1(kIncompatibleFile), MessageIcon::Information);
        return LoadResult::Incompatible;
    }
    const bool loaded = RebuildTopology(path, kErrorLoadingTopology, LoadFailure::KeepFileInUse);
    return loaded ? LoadResult::Loaded : LoadResult::LoadFailed;
}

// Completeness is checked before the dialog, so an incomplete hub stops the save without asking
// for a file. SaveTopologyFile checks again on its own.
CSheet::SaveResult CSheet::OnTopologySave() {
    CLogger log("CSheet::OnTopologySave");
    SheetLock lock(sheetLock);
    if (!CheckTopologyComplete()) {
        return SaveResult::Incomplete;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filters = {QString::fromLatin1(kSaveFilterTopology)};
    request.defaultName = QString::fromLatin1(kSaveDefaultName);
    request.defaultExtension = QString::fromLatin1(kTopologyExtension);
    request.confirmOverwrite = true;
    const QString path = AskFile(request);
    if (path.isEmpty()) {
        return SaveResult::Cancelled;
    }
    return SaveTopologyFile(path);
}

// Only hub records with a node (TCF index 0 or more) are checked. The first hub node that is not
// configComplete stops the check with one message: with hubs A complete, B and C incomplete, only
// B is named. An empty table gives true.
bool CSheet::CheckTopologyComplete() {
    for (const auto& [controller, position, record] : DeviceRecords(deviceTable)) {
        if (record.GetTCFIndex() < 0 || record.GetDeviceType() != hubabi::kDeviceTypeHub) {
            continue;
        }
        if (!CTCFData::Instance().Item(record.GetTCFIndex()).configComplete) {
            MessageBox(QString::fromLatin1(kIncompleteNode) + record.GetPortName());
            return false;
        }
    }
    return true;
}

CSheet::SaveResult CSheet::SaveTopologyFile(const QString& path) {
    CLogger log("CSheet::SaveTopologyFile");
    SheetLock lock(sheetLock);
    if (!CheckTopologyComplete()) {
        return SaveResult::Incomplete;
    }
    CTCFData& store = CTCFData::Instance();
    for (const auto& [controller, position, record] : DeviceRecords(deviceTable)) {
        if (record.GetTCFIndex() < 0) {
            continue;
        }
        // Only nodes that a record in deviceTable points at are marked. The hub flag comes from
        // the device type the library reports now.
        store.SetSaveStatus(record.GetTCFIndex());
        store.SetAsHubItem(record.GetTCFIndex(), record.GetDeviceType() == hubabi::kDeviceTypeHub);
    }
    TcfWriteError error;
    if (!store.SaveTopology(path, QString::fromLatin1(kVersion), &error)) {
        // Nothing was written: the topology stays in memory, unsaved, for another try.
        const QString message = error.Message(path);
        log.Log(CLogger::kLevelMessage, "%s", qUtf8Printable(message));
        topologySaved = false;
        MessageBox(message, MessageIcon::Warning);
        return SaveResult::WriteFailed;
    }
    // Failing to remember the path as the default file is only logged; the save still counts.
    if (!settingsstore::WriteDefaultTcf(path)) {
        log.Log(CLogger::kLevelMessage, "Cannot remember %s in the settings store",
                qUtf8Printable(path));
    }
    // What is in use from here on is what the file holds.
    const bool reloaded = RebuildTopology(path, kErrorUsingTopology, LoadFailure::ForgetFileInUse);
    // ReloadFailed means the file was written but the reload failed, so ForgetFileInUse has
    // cleared currentTopologyFile and topologySaved.
    return reloaded ? SaveResult::Saved : SaveResult::ReloadFailed;
}

// Returns false for an empty path, since no load is tried. The failure message and then the
// cleared-topology status line appear only when a path was given. EnumUSB runs in every case, so
// the tree is always rebuilt from the live bus.
bool CSheet::RebuildTopology(const QString& path, const char* failureText, LoadFailure failure) {
    SheetLock lock(sheetLock);
    deviceTable.clear(); // its records go with the items; a message box may run events
    DeleteTreeItems(treeControl.FirstRootItem());
    CTCFData::Instance().ClearTopology();
    bool loaded = false;
    if (!path.isEmpty()) {
        loaded = UseTopologyFile(path);
        if (!loaded) {
            MessageBox(QString::fromLatin1(failureText), MessageIcon::Information);
            if (failure == LoadFailure::ForgetFileInUse) {
                topologySaved = false;
                currentTopologyFile.clear();
            }
        }
        AddStatus(QString::fromLatin1(kClearedTopology));
    }
    EnumUSB();
    return loaded;
}

// Each repeated section is reported even when the load fails. Only a successful load marks the
// topology saved and makes path the current file.
bool CSheet::UseTopologyFile(const QString& path) {
    QStringList repeated;
    const bool loaded = CTCFData::Instance().LoadTopology(path, &repeated);
    for (const QString& section : repeated) {
        AddStatus(QString::fromLatin1(kRepeatedSection).arg(section));
    }
    if (loaded) {
        topologySaved = true;
        currentTopologyFile = path;
    }
    return loaded;
}

// Calls the handler directly, so selectedDevice and the settings panel follow a selection made in
// code too.
void CSheet::SelectTreeItem(TreeItem* item) {
    treeControl.SelectItem(item);
    OnTreeItemSelChanged();
}

// Returns 1 with no selection, leaving selectedDevice as it was. Otherwise selectedDevice takes
// the item's record, which may be null, the settings UI is refreshed and 0 is returned.
int CSheet::OnTreeItemSelChanged() {
    CLogger log("CSheet::OnTreeItemSelChanged");
    SheetLock lock(sheetLock);
    TreeItem* item = treeControl.SelectedItem();
    if (item == nullptr) {
        return 1;
    }
    selectedDevice = item->Record();
    window_.UpdateCfgSettingUI();
    return 0;
}

// Editing starts only in configuration drawing mode with an item selected (returns 0); otherwise 1
// is returned.
int CSheet::OnNMDblclkVelmoraTree() {
    CLogger log("CSheet::OnNMDblclkVelmoraTree");
    SheetLock lock(sheetLock);
    TreeItem* item = treeControl.SelectedItem();
    if (item != nullptr &&
        treeControl.ExecutionMode() == TopologyTreeModel::kConfigurationDrawing) {
        treeControl.RequestLabelEdit(item);
        return 0;
    }
    return 1;
}

// Uses the same mode test as the double-click, so labels can be edited only while drawing the
// configuration.
bool CSheet::OnTvnBeginlabeleditConfigTree() const {
    return treeControl.ExecutionMode() == TopologyTreeModel::kConfigurationDrawing;
}

// Always returns 0. A cancelled edit or empty text changes nothing. An item without a record only
// gets the new text; with a record the port name changes, and StoreTopologyLabel copies it into
// the node's label when a node exists.
int CSheet::OnTvnEndlabeleditConfigTree(TreeItem* editedItem, const QString& newText,
                                        bool cancelled) {
    CLogger log("CSheet::OnTvnEndlabeleditConfigTree");
    SheetLock lock(sheetLock);
    if (cancelled || newText.isEmpty()) {
        return 0;
    }
    TreeItem* item = editedItem != nullptr ? editedItem : treeControl.SelectedItem();
    if (item == nullptr) {
        return 0;
    }
    treeControl.SetItemText(item, newText);
    if (CDeviceData* record = item->Record()) {
        record->SetPortName(newText);
        record->StoreTopologyLabel();
    }
    return 0;
}

// Holds the path of the last successful load, and is empty before any load or after a
// ForgetFileInUse failure.
QString CSheet::GetCurrentTopologyFile() {
    CLogger log("CSheet::GetCurrentTopologyFile");
    return currentTopologyFile;
}
