/*
 * Implements the tree command. It starts a Session as the window does, then prints every item of
 * the sheet's tree model in the model's order, one line each. Recorded items also show their
 * internal port name, device type and topology state.
 */
#include "cli/tree_command.h"

#include "cli/exit_code.h"
#include "cli/session.h"
#include "hub/device_data.h"

#include <cstdio>

namespace cli {

namespace {

constexpr const char* kDescription = "list the USB tree as the configuration page shows it";

void PrintTree(CSheet& sheet) {
    TopologyTreeModel& tree = sheet.GetTreeCtrl();
    for (const TreeItem* item : tree.AllItems()) {
        int depth = 0;
        // Depth counts ancestors, so the root sits at column 0 and an item two levels below it is
        // indented four spaces.
        for (const TreeItem* p = item->Parent(); p != nullptr; p = p->Parent()) {
            ++depth;
        }
        QString line = QString(depth * 2, u' ') + item->Text();
        if (CDeviceData* record = item->Record()) {
            line += QStringLiteral("  [%1] type=%2 state=%3")
                        .arg(record->GetInternalPortName())
                        .arg(record->GetDeviceType())
                        .arg(record->GetTopoLogy());
        }
        std::printf("%s\n", qUtf8Printable(line));
    }
    // Flushes before Execute returns and the Session shuts the sheet down.
    std::fflush(stdout);
}

} // namespace

TreeCommand::TreeCommand() : Command(QStringLiteral("tree"), QString::fromLatin1(kDescription)) {}

int TreeCommand::Execute() {
    Session session;
    if (!session.Start()) {
        return kExitNotStarted;
    }
    PrintTree(session.Sheet());
    return kExitOk;
}

} // namespace cli
