// The window's status bar, below the pages: what the sheet is working on, one text per field
// (the topology file in use, whether it has unsaved changes, and in line mode the line
// database, and since when it has not answered).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct StatusBarState {
    QString topologyFile; // empty: no topology file in use
    bool topologySaved = false;
    QString lineDatabase = {}; // line mode: the line database (user@host:port/database)
    std::optional<QDateTime> lineSilentSince = {}; // the line database has not answered since

    bool operator==(const StatusBarState&) const = default;
};

QStringList StatusBarTexts(const StatusBarState& state);
