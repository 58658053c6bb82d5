// The words and marker symbols that tell a hub's state beside its colour, so that no state is
// told by colour alone: in the tree, in the board view's tiles and to screen readers.
#pragma once

#include <QString>

namespace statewords {

struct StateShown {
    const char16_t* marker;
    const char* word;

    QString Marker() const { return QString::fromUtf16(marker); }
    QString Word() const { return QString::fromLatin1(word); }
};

// Configuration drawing, by topology state.
inline constexpr StateShown kConfigured{u"\u25cf", "configured"};
inline constexpr StateShown kNoOperation{u"\u25cb", "no operation"};
inline constexpr StateShown kNew{u"\u25c6", "new"};

// Execution drawing and the board view, by hub status.
inline constexpr StateShown kUnprogrammed{u"\u25cf", "unprogrammed"};
inline constexpr StateShown kProgramming{u"\u25b6", "programming"};
inline constexpr StateShown kVerifying{u"\u25b6", "verifying"};
inline constexpr StateShown kPassed{u"\u2714", "passed"};
inline constexpr StateShown kFailed{u"\u2716", "failed"};
inline constexpr StateShown kDetectError{u"\u26a0", "device detect error"};
inline constexpr StateShown kNotConfigured{u"\u25cb", "not configured"};

// The board view only.
inline constexpr StateShown kNoBoard{u"\u25cb", "no board"};
inline constexpr StateShown kWaiting{u"\u25d4", "waiting for serial number"};
inline constexpr StateShown kRefused{u"\u26a0", "wrong device"};

// The state of a hub that reports `status` (codes outside 0-13 read as unprogrammed, as their
// colour does).
StateShown OfHubStatus(int status);

} // namespace statewords
