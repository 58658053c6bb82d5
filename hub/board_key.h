// A board as the library's events name it: by its device path, whatever the case of its
// letters (the library compares paths so). The sheet and the ledger both key boards by it.
#pragma once

#include <QString>

inline QString BoardKey(const QString& devicePath) {
    return devicePath.toCaseFolded();
}
