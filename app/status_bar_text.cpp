/*
 * Turns the sheet's state into status bar fields and describes the hub library in use, both from
 * fixed English templates. StatusBarTexts always gives the file field first, then one field for
 * unsaved changes and one for the line database only when they apply. For example, a file "a.tcf"
 * that is not saved and has no line database gives "topology file: a.tcf" and "unsaved changes".
 */
#include "app/status_bar_text.h"

namespace {

constexpr const char* kTopologyFile = "topology file: %1";
constexpr const char* kNoTopologyFile = "no topology file";
constexpr const char* kUnsavedChanges = "unsaved changes";
constexpr const char* kLineDatabase = "line database: %1";
constexpr const char* kHubLibrary = "hub library: %1";
constexpr const char* kNoHubLibrary = "none loaded";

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
    return texts;
}

QString HubLibraryText(const HubLibraryDescription* library) {
    if (library == nullptr) {
        return QString::fromLatin1(kHubLibrary).arg(QString::fromLatin1(kNoHubLibrary));
    }
    // Without a name, the file stands in and any version is dropped; the name "X" with version "2"
    // gives "hub library: X 2".
    QString what = library->name.isEmpty() ? library->file : library->name;
    if (!library->name.isEmpty() && !library->version.isEmpty()) {
        what += u' ' + library->version;
    }
    QString text = QString::fromLatin1(kHubLibrary).arg(what);
    if (!library->programsHubs) {
        text += QStringLiteral(" (") + QString::fromLatin1(kShowsTreeOnly) + u')';
    }
    return text;
}
