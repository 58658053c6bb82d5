// Library event blocks made by hand as the library makes them (std::malloc; the receiver
// frees them).
#pragma once

#include <QString>

#include <cstdint>

namespace testsupport {

// A status block (events 0 and 1) for `path`. With `terminate` false the path fills the
// whole path area without a terminator (units beyond the text are 'Z').
void* MakeStatusBlock(const QString& path, int32_t status, bool terminate = true);

// A text block (events 2 and 3): the NUL-terminated path.
void* MakeTextBlock(const QString& text);

} // namespace testsupport
