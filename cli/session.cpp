/*
 * Gives one command the sheet's window-side start-up and shutdown, with a HeadlessWindow printing
 * to stdout and stderr.
 */
#include "cli/session.h"

#include "cli/problem.h"

#include <cstdio>

namespace cli {

namespace {

constexpr const char* kStartupIncomplete = "start-up did not complete";

} // namespace

// window_ is declared before sheet_, so it exists before it is handed to the sheet.
Session::Session() : window_(stdout, stderr), sheet_(window_) {}

Session::~Session() {
    sheet_.OnDestroy();
}

bool Session::Start() {
    const bool ok = sheet_.OnInitDialog();
    if (!sheet_.StartupFatalError().isEmpty() || !sheet_.LibraryLoaded()) {
        return false;
    }
    if (!ok) {
        PrintProblem(QString::fromLatin1(kStartupIncomplete));
    }
    return true;
}

} // namespace cli
