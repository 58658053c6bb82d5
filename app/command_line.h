// The window's command line: "/dumpotp" (any case) shows the Dump OTP command, and
// "--hub-library LIBRARY" (or "--hub-library=LIBRARY") chooses the hub library.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace commandline {

inline constexpr const char* kDumpOtpOption = "/dumpotp";
inline constexpr const char* kHubLibraryOption = "--hub-library";

// True when an argument after the program name equals "/dumpotp", ignoring case.
bool HasDumpOtpOption(const QStringList& arguments);

// The value of the last "--hub-library" after the program name; nothing when none is given
// (an option without its value counts as none).
std::optional<QString> HubLibraryOption(const QStringList& arguments);

// OtpDumpFlag: set once at start-up, read by the OTP dump.
bool OtpDumpFlag();
void SetOtpDumpFlag(bool enabled);

} // namespace commandline
