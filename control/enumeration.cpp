// CSheet: the USB tree walk and the tree operations around it.
#include "app/sheet.h"
#include "hub/device_data.h"
#include "hub/hub_library.h"
#include "hub/library_object.h"
#include "hub/utf16_text.h"
#include "log/logger.h"
#include "topology/tcf_data.h"

#include <set>
#include <vector>

namespace {

constexpr const char* kRootItemText = "My Computer";
constexpr const char* kTopologyChanged = "Topoloy changed @ %1";
constexpr const char* kLoadLibraryFailed = "LoadLibrary Failed";
constexpr const char* kLoadLibrarySucceeded = "Loadlibrary %1 succeeded";

// A position of the walk: its node (null when the library gave none, or when its parent has no
// item) and where it is plugged in.
struct WalkedPosition {
    OwnedDeviceNode node;
    int parent = 0;
    int port = 0; // the library's port number on the parent; 0: not known
};

// The number each position gets in its topology string. A parent whose children all have port
// numbers, all different, names them by port: a board taken out then leaves its siblings'
// strings alone. Otherwise (a library that cannot tell ports) a child's number is its rank
// among the parent's children in position order, counting from 1.
std::vector<int> ChildNumbers(const std::vector<WalkedPosition>& positions) {
    std::vector<std::vector<std::size_t>> children(positions.size());
    for (std::size_t j = 1; j < positions.size(); ++j) {
        if (positions[j].node != nullptr) {
            children[static_cast<std::size_t>(positions[j].parent)].push_back(j);
        }
    }
    std::vector<int> numbers(positions.size(), 0);
    for (const std::vector<std::size_t>& siblings : children) {
        std::set<int> ports;
        for (const std::size_t j : siblings) {
            if (positions[j].port > 0) {
                ports.insert(positions[j].port);
            }
        }
        const bool byPort = ports.size() == siblings.size();
        int rank = 0;
        for (const std::size_t j : siblings) {
            numbers[j] = byPort ? positions[j].port : ++rank;
        }
    }
    return numbers;
}

// The positions of `controller` with their nodes, parents and ports. A node whose parent has no
// item is left out (traced), and so are the positions behind it.
std::vector<WalkedPosition> WalkController(CLogger& log, hubabi::IDeviceTree& tree,
                                           const HubEntryPoints& entries, int controller,
                                           int positions) {
    std::vector<WalkedPosition> walked(static_cast<std::size_t>(positions));
    for (int j = 1; j < positions; ++j) {
        OwnedDeviceNode node = TakeDevice(tree, controller, j);
        if (node == nullptr) {
            continue;
        }
        const int parent = node->GetParentIndex();
        if (parent < 0 || parent >= j ||
            (parent != 0 && walked[static_cast<std::size_t>(parent)].node == nullptr)) {
            log.Log(CLogger::kLevelMessage,
                    "Position %d of controller %d names parent %d, which has no item", j,
                    controller, parent);
            continue;
        }
        walked[static_cast<std::size_t>(j)] = {std::move(node), parent,
                                               entries.GetDevicePortNumber(controller, j)};
    }
    return walked;
}

// Binds a new record to its topology node the way the page in front wants it.
void MatchRecord(CDeviceData& record, int deviceType, int executionMode) {
    if (executionMode == TopologyTreeModel::kConfigurationDrawing) {
        record.ValidateAndModifyDeviceData(deviceType);
    } else {
        record.ValidateAndSetDeviceData(deviceType);
    }
}

} // namespace

bool CSheet::EnumUSB(const QString& devicePath, bool prepare) {
    CLogger log("CSheet::EnumUSB");
    SheetLock lock(sheetLock);

    MainEntries().FinishedUsingDeviceTreeUI();
    deviceTree = nullptr;

    treeControl.BeginBatch();
    ClearUsbTree();
    log.Log(CLogger::kLevelMessage, "Cleared existing USB information");

    TreeItem* root = AddTreeItem(nullptr, QString::fromLatin1(kRootItemText), nullptr);
    // Records whose library lacks an entry point of the tree cannot be made: no walk then.
    const QString recordProblem = hublibrary::MissingTreeEntryPoint();
    if (!recordProblem.isEmpty() && MainProvides(hubabi::Export::CreateDeviceTreeUI)) {
        TraceStatus(log, recordProblem);
    }
    deviceTree = recordProblem.isEmpty() ? MainEntries().CreateDeviceTreeUI() : nullptr;
    const int controllers = deviceTree != nullptr ? deviceTree->GetControllerCount() : 0;
    for (int i = 0; i < controllers; ++i) {
        AddControllerItems(log, root, i);
        treeControl.Expand(root);
    }
    treeControl.EndBatch();
    ForgetDeletedSelection();

    if (prepare && GetProgrammerStatus() && !executeOnce_) {
        // It reports "Device Prepared for operation" or "Error Preparing Device" once its
        // serial number and record row are in and the board has its block.
        static_cast<void>(PrepareProgramming(devicePath));
    }
    return true;
}

void CSheet::ClearUsbTree() {
    deviceTable.clear();
    DeleteTreeItems(treeControl.FirstRootItem());
    while (treeControl.FirstRootItem() != nullptr) {
        treeControl.DeleteItem(treeControl.FirstRootItem());
    }
}

void CSheet::AddControllerItems(CLogger& log, TreeItem* root, int i) {
    const int positions = std::max(deviceTree->GetDeviceCount(i), 1);
    const int mode = treeControl.ExecutionMode();
    deviceTable.emplace_back();
    std::vector<CDeviceData*>& table = deviceTable.back();
    table.reserve(static_cast<std::size_t>(positions));
    std::vector<TreeItem*> items(static_cast<std::size_t>(positions), nullptr);

    auto controller = std::make_unique<CDeviceData>(i, 0, QStringLiteral("1-%1").arg(i + 1));
    MatchRecord(*controller, hubabi::kDeviceTypeController, mode);
    table.push_back(controller.get());
    const QString controllerName = controller->GetPortName();
    items[0] = AddTreeItem(root, controllerName, std::move(controller));

    std::vector<WalkedPosition> walked =
        WalkController(log, *deviceTree, MainEntries(), i, positions);
    const std::vector<int> numbers = ChildNumbers(walked);
    for (int j = 1; j < positions; ++j) {
        const OwnedDeviceNode node = std::move(walked[static_cast<std::size_t>(j)].node);
        const auto p = static_cast<std::size_t>(walked[static_cast<std::size_t>(j)].parent);
        if (node == nullptr || items[p] == nullptr) {
            table.push_back(nullptr); // keeps the table aligned with the positions
            continue;
        }
        const int port = numbers[static_cast<std::size_t>(j)];
        const QString topology = GetTopologyString(items[p]) + QStringLiteral("-%1").arg(port);
        const int deviceType = node->GetType();
        auto record = std::make_unique<CDeviceData>(i, j, topology);
        MatchRecord(*record, deviceType, mode);
        CDeviceData* recordPtr = record.get();
        const QString name = record->GetPortName();
        items[static_cast<std::size_t>(j)] = AddTreeItem(items[p], name, std::move(record));
        table.push_back(recordPtr);
        if (deviceType == hubabi::kDeviceTypeHub) {
            treeControl.Expand(items[p]);
            if (mode == TopologyTreeModel::kConfigurationDrawing &&
                recordPtr->GetTopoLogy() == kTopologyNew) {
                topologySaved = false;
                AddStatus(QString::fromLatin1(kTopologyChanged).arg(topology));
            }
        }
    }
}

TreeItem* CSheet::AddTreeItem(TreeItem* parent, const QString& text,
                              std::unique_ptr<CDeviceData> record) {
    CLogger log("CSheet::AddTreeItem");
    SheetLock lock(sheetLock);
    return treeControl.InsertItem(parent, text, std::move(record));
}

QString CSheet::GetTopologyString(const TreeItem* item) {
    CLogger log("CSheet::GetTopologyString");
    SheetLock lock(sheetLock);
    if (item == nullptr || item->Record() == nullptr) {
        return QString();
    }
    return item->Record()->GetInternalPortName();
}

void CSheet::DeleteTreeItems(TreeItem* item) {
    CLogger log("CSheet::DeleteTreeItems");
    SheetLock lock(sheetLock);
    // The item, its subtree and every sibling after it; the items own their records.
    while (item != nullptr) {
        TreeItem* next = treeControl.NextSibling(item);
        treeControl.DeleteItem(item);
        item = next;
    }
    ForgetDeletedSelection();
}

void CSheet::ForgetDeletedSelection() {
    if (selectedDevice == nullptr) {
        return;
    }
    for (const TreeItem* item : treeControl.AllItems()) {
        if (item->Record() == selectedDevice) {
            return;
        }
    }
    // The record went with its item: the configuration page must not keep using it.
    selectedDevice = nullptr;
    window_.UpdateCfgSettingUI();
}

bool CSheet::GetNodeIndexFromDevicePath(const QString& devicePath, int& controller, int& position) {
    CLogger log("CSheet::GetNodeIndexFromDevicePath");
    SheetLock lock(sheetLock);
    controller = 0;
    position = 0;
    // The library's own index answers in constant time; the walk below is the fallback.
    int32_t c = 0;
    int32_t d = 0;
    if (MainEntries().GetDeviceIndicesUI(Utf16(devicePath), &c, &d) == 1) {
        controller = c;
        position = d;
        return true;
    }
    deviceTree = MainEntries().CreateDeviceTreeUI();
    if (deviceTree == nullptr) {
        return false;
    }
    for (int i = 0; i < deviceTree->GetControllerCount(); ++i) {
        for (int j = 0; j < deviceTree->GetDeviceCount(i); ++j) {
            const OwnedDeviceNode node = TakeDevice(*deviceTree, i, j);
            if (node == nullptr) {
                continue;
            }
            const char16_t* path = node->GetDevicePath();
            if (path != nullptr && FromUtf16(path).compare(devicePath, Qt::CaseInsensitive) == 0) {
                controller = i;
                position = j;
                return true;
            }
        }
    }
    return false;
}

bool CSheet::InitializeUsbTree() {
    CLogger log("CSheet::InitializeUsbTree");
    if (libraryModule == nullptr) {
        Expected<std::unique_ptr<HubBinding>> library = HubBinding::Load();
        if (!library) {
            MessageBox(QString::fromLatin1(kLoadLibraryFailed));
            return false;
        }
        AddStatus(QString::fromLatin1(kLoadLibrarySucceeded)
                      .arg(QString::fromLatin1(hubabi::kLibraryName)));
        libraryModule = std::move(*library);
    }
    return CDeviceData::SetLibraryHandle().HasValue();
}

CDeviceData* CSheet::RecordAt(int controller, int position) const {
    if (controller < 0 || position < 0 ||
        static_cast<std::size_t>(controller) >= deviceTable.size()) {
        return nullptr;
    }
    const auto& table = deviceTable[static_cast<std::size_t>(controller)];
    return static_cast<std::size_t>(position) < table.size()
               ? table[static_cast<std::size_t>(position)]
               : nullptr;
}
