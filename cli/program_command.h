// program: loads a topology file as Topology > Load does, chooses the execution option,
// enters the execution page, presses START and handles events until the run has ended.
#pragma once

#include "cli/command.h"

#include <chrono>

namespace cli {

class ProgramCommand : public Command {
public:
    ProgramCommand();
    int Execute() override;

protected:
    QString ReadArguments(const QCommandLineParser& parser) override;

private:
    QString file_;
    bool automated_ = false;
    std::chrono::seconds timeout_{0}; // zero: none
};

} // namespace cli
