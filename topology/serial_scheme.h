// The serial number scheme: validation of a prefix-plus-counter scheme, the ordering of
// counter values and the stepping of the counter up to "DONE". Pure functions on texts, so
// the device record's serial operations are thin wrappers.
#pragma once

#include <QString>

struct TcfItem;

enum SerialResult : int {
    SERIAL_OK = 0,
    SERIAL_MAX_REACHED = 1,
    SERIAL_BAD_ALPHA = 2,
    SERIAL_BAD_INCREMENT = 3,
    SERIAL_BAD_START = 4,
    SERIAL_BAD_MAX = 5,
    SERIAL_BAD_CURRENT = 6,
    SERIAL_START_TOO_LONG = 7,
    SERIAL_MAX_TOO_LONG = 8,
    SERIAL_CURRENT_TOO_LONG = 9,
    SERIAL_START_GT_MAX = 10,
    SERIAL_CURRENT_GT_MAX = 11,
    SERIAL_UNKNOWN = 12,
};
inline constexpr int kSerialResultCount = 13;

// The operator-facing text of each result code, indexed by the code.
extern const char* const SerialErrorText[kSerialResultCount];

inline constexpr const char* kSerialDone = "DONE";
inline constexpr int kSerialAlphaLimit = 4;
inline constexpr int kSerialLengthLimit = 31;

// Values are stored as typed; only their leading and trailing spaces (no other blanks) are
// ignored, in a scheme's values as in a node's file name.
QString TrimSpaces(const QString& text);

// Every character is a digit of the mode (0-9, and A-F when hex); empty gives true.
bool IsValidSerialValue(const QString& value, bool hex);

// Counter ordering: a longer value is greater; equal lengths compare by code unit.
bool IsSerialValueAbove(const QString& value, const QString& other);

// Whether the stored counter `value` has gone further along its scheme than `other`: "DONE"
// is the end, otherwise the ordering above of the values without surrounding spaces. Two
// copies of one counter are reconciled with it, so that a counter never moves backwards.
bool IsCounterFurther(const QString& value, const QString& other);

// A scheme's identity: its definition without surrounding spaces, such as "KZ|0001|9999|1|dec".
// Positions (and benches) with the same definition count one sequence.
QString SerialSchemeKey(const QString& alpha, const QString& start, const QString& max,
                        int increment, bool hex);
// The key of a node's scheme.
QString SerialSchemeKey(const TcfItem& node);

// Validates a scheme; the first failing test decides the code. A negative increment is
// refused like 0 (only a hand-edited file can hold one).
[[nodiscard]] int ValidateSerialParams(const QString& alpha, const QString& start,
                                       const QString& max, const QString& current, int increment,
                                       bool hex);

struct SerialAdvanceResult {
    int result = 0;  // 1 when the value already was "DONE", else 0
    QString current; // the value to store: the stepped (trimmed) value or "DONE"
};

// Steps `current` by `increment` unit steps toward `max`. Gives exactly what one unit step
// at a time would give, in time independent of the increment; a negative increment steps
// nothing.
SerialAdvanceResult AdvanceSerialValue(const QString& current, const QString& max, int increment,
                                       bool hex);
