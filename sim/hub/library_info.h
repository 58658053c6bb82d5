// What the simulated bench tells about itself (GetLibraryInfo).
#pragma once

#include "hub/hub_abi.h"

namespace simhub {

// Fills `info`: the bench's name and version, and that it programs hubs.
int32_t DescribeLibrary(hubabi::LibraryInfo* info);

} // namespace simhub
