// The window's informational options, "--version" ("-v") and "--help" ("-h"). They are
// answered before the application object exists, so they work without a display (the
// manual page is made from them at build time).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace windowoptions {

// What to print for the first informational option among the arguments after the program
// name; nothing when there is none and the window is to open.
std::optional<QString> InfoText(const QStringList& arguments);

// The command line as text, before any application object exists.
QStringList ArgumentsOf(int argc, const char* const* argv);

} // namespace windowoptions
