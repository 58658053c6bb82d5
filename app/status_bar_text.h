// The window's status bar, below the pages: what the sheet is working on, one text per field
// (the topology file in use, whether it has unsaved changes, and in line mode the line
// database).
#pragma once

#include "hub/hub_binding.h"

#include <QString>
#include <QStringList>

struct StatusBarState {
    QString topologyFile; // empty: no topology file in use
    bool topologySaved = false;
    QString lineDatabase = {}; // line mode: the line database (user@host:port/database)

    bool operator==(const StatusBarState&) const = default;
};

QStringList StatusBarTexts(const StatusBarState& state);

// The status bar's, the About box's and the runner's words for the hub library in use (null:
// none is loaded): its name and version, or its file when it does not describe itself, and
// kShowsTreeOnly for a library that does not program hubs.
inline constexpr const char* kShowsTreeOnly =
    "this library shows the USB tree but does not program hubs";
QString HubLibraryText(const HubLibraryDescription* library);
