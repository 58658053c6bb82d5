// new: Topology > New, then Save to the file named: every attached device with default
// settings.
#pragma once

#include "cli/command.h"

namespace cli {

class NewCommand : public Command {
public:
    NewCommand();
    int Execute() override;

protected:
    QString ReadArguments(const QCommandLineParser& parser) override;

private:
    QString file_;
};

} // namespace cli
