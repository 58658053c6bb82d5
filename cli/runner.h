// tessaro-kdx-cli: runs the same CSheet code paths as the window, without a screen.
#pragma once

#include <QStringList>

namespace cli {

// Reads the command line (program name first) once, runs the command it names and returns
// the exit code.
int Run(const QStringList& arguments);

} // namespace cli
