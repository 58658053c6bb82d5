// record: prints the production record of some days and the accounting of every serial
// scheme's numbers, or writes the record as CSV.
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
    QString csv_;        // empty: print; "-": CSV to stdout; else the CSV file
    bool raw_ = false;   // CSV fields exactly as recorded, for programs
    QString bench_;      // empty: every bench in the record
    bool check_ = false; // only the accounting of the serial numbers; exit 1 when one is lost
};

} // namespace cli
