// dumpotp: starts as the window does with /dumpotp and dumps every hub's OTP memory.
#pragma once

#include "cli/command.h"

namespace cli {

class DumpOtpCommand : public Command {
public:
    DumpOtpCommand();
    int Execute() override;

protected:
    QString ReadArguments(const QCommandLineParser&) override { return QString(); }
};

} // namespace cli
