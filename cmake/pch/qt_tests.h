// The engine's headers and GoogleTest, for the suites that test the engine.
#pragma once

#include "cmake/pch/qt_core.h"

#include <QProcess>
#include <gtest/gtest.h>
