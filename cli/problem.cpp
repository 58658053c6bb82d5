/*
 * Writes one line, prefixed with the program name, to stderr and flushes it.
 */
#include "cli/problem.h"

#include <cstdio>

namespace cli {

void PrintProblem(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, qUtf8Printable(text));
    std::fflush(stderr);
}

} // namespace cli
