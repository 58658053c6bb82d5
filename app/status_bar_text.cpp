#include "app/status_bar_text.h"

namespace {

constexpr const char* kTopologyFile = "topology file: %1";
constexpr const char* kNoTopologyFile = "no topology file";
constexpr const char* kUnsavedChanges = "unsaved changes";
constexpr const char* kLineDatabase = "line database: %1";
constexpr const char* kLineSilent = "line database not answering since %1";

} // namespace

QStringList StatusBarTexts(const StatusBarState& state) {
    QStringList texts;
    texts.push_back(state.topologyFile.isEmpty()
                        ? QString::fromLatin1(kNoTopologyFile)
                        : QString::fromLatin1(kTopologyFile).arg(state.topologyFile));
    if (!state.topologySaved) {
        texts.push_back(QString::fromLatin1(kUnsavedChanges));
    }
    if (!state.lineDatabase.isEmpty()) {
        texts.push_back(QString::fromLatin1(kLineDatabase).arg(state.lineDatabase));
    }
    if (state.lineSilentSince) {
        texts.push_back(QString::fromLatin1(kLineSilent)
                            .arg(state.lineSilentSince->toString(QStringLiteral("HH:mm:ss"))));
    }
    return texts;
}
