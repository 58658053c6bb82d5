// The window side of one command: a headless window and the sheet, started as the window
// starts it and shut down when the command ends.
#pragma once

#include "app/sheet.h"
#include "cli/headless_window.h"

namespace cli {

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Start-up; false (with the reason already shown) when the command cannot go on.
    bool Start();

    CSheet& Sheet() { return sheet_; }
    HeadlessWindow& Window() { return window_; }

private:
    HeadlessWindow window_;
    CSheet sheet_;
};

} // namespace cli
