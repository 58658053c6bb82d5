// tree: starts up as the window does and prints the USB tree, two spaces per level.
#pragma once

#include "cli/command.h"

namespace cli {

class TreeCommand : public Command {
public:
    TreeCommand();
    int Execute() override;

protected:
    QString ReadArguments(const QCommandLineParser&) override { return QString(); }
};

} // namespace cli
