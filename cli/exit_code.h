// Exit codes of the runner.
#pragma once

namespace cli {

enum ExitCode : int {
    kExitOk = 0,         // every attempted hub succeeded (also: nothing to do), help shown
    kExitFailed = 1,     // preparation or a hub failed
    kExitNotStarted = 2, // wrong arguments, unusable file, page rule, library, instance
    kExitNoRunEnd = 3,   // the end-of-run event did not come within the grace period
};

} // namespace cli
