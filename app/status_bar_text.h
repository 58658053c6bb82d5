// The window's status bar, below the pages: what the sheet is working on, one text per field
// (the topology file in use, whether it has unsaved changes, and in line mode the line
// database).
#pragma once

#include <QString>
#include <QStringList>

struct StatusBarState {
    QString topologyFile; // empty: no topology file in use
    bool topologySaved = false;
    QString lineDatabase = {}; // line mode: the line database (user@host:port/database)

    bool operator==(const StatusBarState&) const = default;
};

QStringList StatusBarTexts(const StatusBarState& state);
