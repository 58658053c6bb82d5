// The runner's own lines on stderr, each starting with the program's name.
#pragma once

#include <QString>

namespace cli {

inline constexpr const char* kProgramName = "tessaro-kdx-cli";

void PrintProblem(const QString& text);

} // namespace cli
