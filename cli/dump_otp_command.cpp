/*
 * Runs the dumpotp command. It sets the OTP dump flag before starting a session, and only when the
 * session starts does it have the sheet dump every hub's OTP memory.
 */
#include "cli/dump_otp_command.h"

#include "app/command_line.h"
#include "cli/exit_code.h"
#include "cli/session.h"

namespace cli {

namespace {

constexpr const char* kDescription = "dump the OTP memory of every hub";

} // namespace

DumpOtpCommand::DumpOtpCommand()
    : Command(QStringLiteral("dumpotp"), QString::fromLatin1(kDescription)) {}

int DumpOtpCommand::Execute() {
    commandline::SetOtpDumpFlag(true);
    Session session;
    if (!session.Start()) {
        // A session that does not start ends with exit code 2 and dumps nothing.
        return kExitNotStarted;
    }
    session.Sheet().DumpAllOTP();
    return kExitOk;
}

} // namespace cli
