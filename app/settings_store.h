// The settings store: the last saved topology file ("DefaultTcf"), the window's size and
// place ("WindowGeometry"), the production record's file ("ProductionRecord") and the bench's
// name in it ("BenchName"), the line database ("LineDatabase") and the hub library
// ("HubLibrary"), kept by QSettings under
// organisation "Kelvane", application "Tessaro KDX" (the user's configuration folder on
// Linux; XDG_CONFIG_HOME moves it).
#pragma once

#include <QByteArray>
#include <QString>

namespace settingsstore {

inline constexpr const char* kOrganisation = "Kelvane";
inline constexpr const char* kApplication = "Tessaro KDX";
inline constexpr const char* kDefaultTcfKey = "DefaultTcf";
inline constexpr const char* kWindowGeometryKey = "WindowGeometry";
inline constexpr const char* kProductionRecordKey = "ProductionRecord";
inline constexpr const char* kBenchNameKey = "BenchName";
inline constexpr const char* kLineDatabaseKey = "LineDatabase";
// The hub library: "sim", "usb" or a folder holding a vendor's library (hub/library_loader.h).
inline constexpr const char* kHubLibraryKey = "HubLibrary";
// The window's own choices: whether the execution page shows the board view, and whether an
// alarm sounds.
inline constexpr const char* kBoardViewKey = "BoardView";
inline constexpr const char* kAlarmSoundKey = "AlarmSound";

// The remembered file; false when there is none (or it is not a usable path).
[[nodiscard]] bool ReadDefaultTcf(QString& path);
// Remembers `path`; false when the store could not be written.
[[nodiscard]] bool WriteDefaultTcf(const QString& path);

// A text setting, trimmed; empty when it is not set.
QString ReadText(const char* key);
bool WriteText(const char* key, const QString& value);

// A yes/no setting; `fallback` when it is not set (or not a yes/no value).
bool ReadFlag(const char* key, bool fallback);
bool WriteFlag(const char* key, bool value);

// The window's geometry as the window saved it; empty when there is none.
QByteArray ReadWindowGeometry();
[[nodiscard]] bool WriteWindowGeometry(const QByteArray& geometry);

} // namespace settingsstore
