// The window's headers and GoogleTest, for the suites that test the window.
#pragma once

#include "cmake/pch/qt_widgets.h"

#include <QProcess>
#include <gtest/gtest.h>
