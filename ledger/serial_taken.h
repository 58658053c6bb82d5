// A number taken from a counter scheme, wherever the scheme counts (the topology file or the
// line database). Dropping one loses the number: it must be looked at.
#pragma once

#include <QString>

#include <optional>

struct [[nodiscard]] SerialTaken {
    // SERIAL_OK; a serial result code (nothing was taken); or kNotStored.
    static constexpr int kNotStored = -1;

    int code = 0;
    QString serial;              // prefix and counter value, as stored
    QString value;               // the counter value handed out
    QString valueAfter;          // the counter the hand-out left (what the node follows)
    QString problem;             // kNotStored: why (names the store and the reason)
    std::optional<qint64> index; // a line number's index from its scheme's base

    bool Taken() const { return code == 0; }

    static SerialTaken NotStored(const QString& why) {
        SerialTaken taken;
        taken.code = kNotStored;
        taken.problem = why;
        return taken;
    }
};
