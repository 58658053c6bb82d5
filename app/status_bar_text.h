// The window's status bar, below the pages: what the sheet is working on, one text per field
// (the topology file in use and whether it has unsaved changes).
#pragma once

#include <QString>
#include <QStringList>

struct StatusBarState {
    QString topologyFile; // empty: no topology file in use
    bool topologySaved = false;

    bool operator==(const StatusBarState&) const = default;
};

QStringList StatusBarTexts(const StatusBarState& state);
