/*
 * Decides how the topology tree shows one item, apart from any painting. DecideTreeItemLook asks
 * an ITreeItemFacts for the device type, topology state, hub status and removability; RecordFacts
 * forwards each question to a CDeviceData. From the answers it fills a TreeItemLook with the
 * colour, state marker, word and legend text, plus the removal marker in execution drawing.
 * AccessibleItemText and AccessibleItemDescription then turn a finished look into screen-reader
 * strings.
 */
#include "pages/tree_item_look.h"

#include "app/topology_tree_model.h"
#include "hub/device_data.h"
#include "hub/hub_abi.h"
#include "hub/hub_status_text.h"
#include "pages/state_words.h"
#include "pages/tree_colors.h"

// Each query reads the record afresh; nothing is cached here.
int RecordFacts::DeviceType() {
    return record_.GetDeviceType();
}

int RecordFacts::TopologyState() {
    return record_.GetTopoLogy();
}

int RecordFacts::HubStatus() {
    return record_.GetHubStatus();
}

bool RecordFacts::SafeToRemove() {
    return record_.IsSafeToRemove();
}

namespace {

// The legends' texts for the colours (configuration page, execution page) and the markers.
constexpr const char* kLegendNew = "New to Topology - Unconfigured";
constexpr const char* kLegendOperation = "Part of Topology - Configured (Operation Selected)";
constexpr const char* kLegendNoOperation = "Part of Topology - Configured (No Operation)";
constexpr const char* kLegendOutOfTopology = "Out of Topology / Not Configured for any operation";
constexpr const char* kLegendSafeToRemove = "Safe to Remove";
constexpr const char* kLegendDoNotRemove = "Do Not Remove";

// Sets the three state texts together, so a later branch never leaves an earlier branch's word
// beside a new marker.
void Tell(TreeItemLook& look, const statewords::StateShown& shown, const QString& text) {
    look.stateMarker = shown.Marker();
    look.stateWord = shown.Word();
    look.stateText = text;
}

} // namespace

TreeItemLook DecideTreeItemLook(ITreeItemFacts* facts, int executionMode) {
    using namespace treecolors;
    TreeItemLook look;
    look.color = HubStatusColors[kGreyIndex];
    // Non-hubs and items without a record stay grey, with isHub false and every text empty.
    if (facts == nullptr || facts->DeviceType() != hubabi::kDeviceTypeHub) {
        return look;
    }
    look.isHub = true;
    const int state = facts->TopologyState();
    if (executionMode == TopologyTreeModel::kConfigurationDrawing) {
        // A state outside the table (no state of the program sets one) stays grey.
        if (state >= 0 && state < static_cast<int>(TopologyStateColors.size())) {
            look.color = TopologyStateColors[static_cast<std::size_t>(state)];
        }
        if (state == kTopologyWithOperation) {
            Tell(look, statewords::kConfigured, QString::fromLatin1(kLegendOperation));
        } else if (state == kTopologyNoOperation) {
            Tell(look, statewords::kNoOperation, QString::fromLatin1(kLegendNoOperation));
        } else if (state == kTopologyNew) {
            Tell(look, statewords::kNew, QString::fromLatin1(kLegendNew));
        }
        return look;
    }
    // Any mode other than configuration drawing is drawn as execution.
    look.color = HubStatusColors[0];
    // Compared as unsigned: negative codes count as large and keep colour 0.
    const int status = facts->HubStatus();
    if (static_cast<unsigned>(status) < static_cast<unsigned>(hubabi::kHubStatusCount)) {
        look.color = HubStatusColors[static_cast<std::size_t>(status)];
    }
    Tell(look, statewords::OfHubStatus(status), HubStatusText(status));
    // Runs after the status texts so that it overwrites them. A new or no-operation hub reads 'not
    // configured' in black, whatever its status.
    if (state == kTopologyNoOperation || state == kTopologyNew) {
        look.color = TopologyStateColors[kTopologyNoOperation]; // black overrides the status
        Tell(look, statewords::kNotConfigured, QString::fromLatin1(kLegendOutOfTopology));
    }
    // The removal marker and its text are set for every hub in execution drawing and never in
    // configuration drawing.
    const bool removable = facts->SafeToRemove();
    look.marker = QString::fromLatin1(removable ? kMarkerRemovable : kMarkerNotRemovable);
    look.removalText = QString::fromLatin1(removable ? kLegendSafeToRemove : kLegendDoNotRemove);
    return look;
}

QString AccessibleItemText(const QString& label, const TreeItemLook& look) {
    // The marker follows the label with no separator, as it is drawn. The word follows after a
    // comma, and only when one was set.
    QString text = label + look.marker;
    if (!look.stateWord.isEmpty()) {
        text += QStringLiteral(", ") + look.stateWord;
    }
    return text;
}

QString AccessibleItemDescription(const TreeItemLook& look) {
    QStringList parts;
    // Empty parts are dropped. A non-hub gives an empty description, and a hub in configuration
    // drawing gives only its state text.
    for (const QString& part : {look.stateText, look.removalText}) {
        if (!part.isEmpty()) {
            parts.push_back(part);
        }
    }
    return parts.join(QStringLiteral("; "));
}
