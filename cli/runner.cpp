/*
 * Runs one command of the headless front end and returns its exit code. It builds one instance of
 * each command, reads the runner's own options with QCommandLineParser, and finds the command
 * named by the first positional argument. That command then parses all positional arguments
 * itself. Wrong input prints the problem and the command list to stderr and returns
 * kExitNotStarted, while help and version go to stdout with kExitOk. The single-instance guard is
 * taken only after the command reports it is ready, and only if it needs the guard, before Execute
 * produces the exit code.
 */
#include "cli/runner.h"

#include "app/app_startup.h"
#include "cli/dump_otp_command.h"
#include "cli/exit_code.h"
#include "cli/new_command.h"
#include "cli/problem.h"
#include "cli/program_command.h"
#include "cli/record_command.h"
#include "cli/tree_command.h"

#include <QCommandLineParser>

#include <cstdio>
#include <memory>
#include <vector>

namespace cli {

namespace {

using Commands = std::vector<std::unique_ptr<Command>>;

constexpr const char* kUsage = "%1 COMMAND [ARGS]";
constexpr const char* kDescription =
    "Runs the hub tool's engine without a screen: status lines go to stdout,\n"
    "message box texts to stderr (a question takes its default button).";
constexpr const char* kCommandArgument = "COMMAND";
constexpr const char* kCommandDescription =
    "one of the commands above; \"COMMAND --help\" describes it";
constexpr const char* kUnknownCommand = "unknown command";
// The synopsis column of the command list.
constexpr qsizetype kSynopsisWidth = 27;

// This order is the order of the help and usage list, and Find returns the first command whose
// Name matches.
Commands AllCommands() {
    Commands commands;
    commands.push_back(std::make_unique<TreeCommand>());
    commands.push_back(std::make_unique<ProgramCommand>());
    commands.push_back(std::make_unique<NewCommand>());
    commands.push_back(std::make_unique<DumpOtpCommand>());
    commands.push_back(std::make_unique<RecordCommand>());
    return commands;
}

QString Usage() {
    return QString::fromLatin1(kUsage).arg(QString::fromLatin1(kProgramName));
}

// One line per command, its description beside its synopsis (or below a long one).
QString CommandList(const Commands& commands) {
    QString list;
    for (const auto& command : commands) {
        const QString synopsis = command->Synopsis();
        list += QStringLiteral("  ") + synopsis;
        // Pads the synopsis to column 29 (two indent plus 27). For example, a 10-character
        // synopsis gets 17 spaces.
        if (synopsis.size() < kSynopsisWidth) {
            list += QString(kSynopsisWidth - synopsis.size(), u' ');
        } else {
            // A synopsis of 27 characters or more ends its line, and the description starts on the
            // next line after 29 spaces, in the same column as the others.
            list += u'\n' + QString(kSynopsisWidth + 2, u' ');
        }
        list += command->Description() + u'\n';
    }
    return list;
}

// Wrong arguments: what is wrong (if anything was given), then how to call the runner.
int UsageError(const QString& problem, const Commands& commands) {
    if (!problem.isEmpty()) {
        PrintProblem(problem);
    }
    // CommandList already ends every command line with a newline, so no newline follows it here.
    std::fprintf(stderr, "usage: %s\n%s", qUtf8Printable(Usage()),
                 qUtf8Printable(CommandList(commands)));
    return kExitNotStarted;
}

int PrintHelp(const QString& help) {
    std::fputs(qUtf8Printable(help), stdout);
    return kExitOk;
}

Command* Find(const Commands& commands, const QString& name) {
    for (const auto& command : commands) {
        if (command->Name() == name) {
            return command.get();
        }
    }
    return nullptr;
}

} // namespace

int Run(const QStringList& arguments) {
    const Commands commands = AllCommands();
    QCommandLineParser parser;
    // chopped(1) drops the list's final newline so the description does not end in a blank line.
    parser.setApplicationDescription(QString::fromLatin1(kDescription) +
                                     QStringLiteral("\n\nCommands:\n") +
                                     CommandList(commands).chopped(1));
    parser.addOption(HelpOption());
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QString::fromLatin1(kCommandArgument),
                                 QString::fromLatin1(kCommandDescription));
    // Everything from the command on is the command's.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // parse() rather than process() keeps control here, so errors, help and version are answered
    // with this runner's own exit codes.
    if (!parser.parse(arguments)) {
        return UsageError(parser.errorText(), commands);
    }
    if (parser.isSet(HelpOption())) {
        return PrintHelp(HelpWithUsage(parser, Usage()));
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", kProgramName, TESSARO_VERSION);
        return kExitOk;
    }
    const QStringList commandArguments = parser.positionalArguments();
    if (commandArguments.isEmpty()) {
        return UsageError(QString(), commands);
    }
    // The first positional argument is the command name; Parse receives the whole list, name
    // included.
    Command* command = Find(commands, commandArguments.constFirst());
    if (command == nullptr) {
        return UsageError(QString::fromLatin1(kUnknownCommand), commands);
    }
    // Parse fills this in only when it reports kWrongArguments, and UsageError prints it.
    QString problem;
    switch (command->Parse(commandArguments, problem)) {
    case Command::ParseResult::kHelpWanted:
        return PrintHelp(command->HelpText());
    case Command::ParseResult::kWrongArguments:
        return UsageError(problem, commands);
    case Command::ParseResult::kReady:
        break;
    }

    // The guard lives until Run returns, so a command that needs a single instance holds it
    // through Execute.
    SingleInstanceGuard guard;
    if (command->NeedsSingleInstance() && !BeginApplication(guard, arguments)) {
        std::fprintf(stderr, "%s\n", SingleInstanceGuard::kAnotherInstanceText);
        return kExitNotStarted;
    }
    return command->Execute();
}

} // namespace cli
