// record: prints the production record of some days, or writes it as CSV.
#pragma once

#include "cli/command.h"

#include <QDate>

namespace cli {

class RecordCommand : public Command {
public:
    RecordCommand();
    int Execute() override;
    // Reading the record needs no hub and may run beside a running tool.
    bool NeedsSingleInstance() const override { return false; }
    bool UsesHubLibrary() const override { return false; } // it reads the record only

protected:
    QString ReadArguments(const QCommandLineParser& parser) override;

private:
    QDate first_;
    QDate last_;
    QString csv_;      // empty: print; "-": CSV to stdout; else the CSV file
    bool raw_ = false; // CSV fields exactly as recorded, for programs
    QString bench_;    // empty: every bench in the record
};

} // namespace cli
