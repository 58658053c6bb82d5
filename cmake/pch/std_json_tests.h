// The simulated libraries' headers and GoogleTest, for the suites that load those libraries.
#pragma once

#include "cmake/pch/std_json.h"

#include <gtest/gtest.h>
