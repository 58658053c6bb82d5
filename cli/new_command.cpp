/*
 * Implements new: starts a session, switches the sheet to the topology view and saves it to the
 * named file. A session that does not start gives kExitNotStarted, and any save result other than
 * Saved gives kExitFailed.
 */
#include "cli/new_command.h"

#include "cli/exit_code.h"
#include "cli/session.h"

namespace cli {

namespace {

constexpr const char* kDescription = "start a topology from the attached devices and save it";

} // namespace

NewCommand::NewCommand() : Command(QStringLiteral("new"), QString::fromLatin1(kDescription)) {
    AddTopologyFileArgument();
}

QString NewCommand::ReadArguments(const QCommandLineParser& parser) {
    file_ = TopologyFileArgument(parser);
    return QString();
}

int NewCommand::Execute() {
    Session session;
    if (!session.Start()) {
        return kExitNotStarted;
    }
    session.Sheet().OnTopologyView();
    const CSheet::SaveResult result = session.Sheet().SaveTopologyFile(file_);
    return result == CSheet::SaveResult::Saved ? kExitOk : kExitFailed;
}

} // namespace cli
