/*
 * Turns a command's declared arguments and options into a Qt parser and a parse result. Describe
 * gives the same options and positional arguments to the parser in Parse and the one in HelpText,
 * so both read the same description. Options adds --hub-library for commands that use a hub
 * library. Parse checks the count of positional arguments, then checks and records the hub library
 * choice, and lets the subclass's ReadArguments take the values last.
 */
#include "cli/command.h"

#include "app/ledger_config.h"
#include "hub/library_loader.h"

#include "cli/problem.h"

#include <QFileInfo>

#include <utility>

namespace cli {

namespace {

constexpr const char* kLineOption = "line";
constexpr const char* kLineValue = "URI";
constexpr const char* kLineDescription =
    "line mode: serial numbers and the production record in the line database URI "
    "(a libpq connection string; TESSARO_LINE_DB overrides it)";

constexpr const char* kHubLibraryOption = "hub-library";
constexpr const char* kHubLibraryValue = "LIBRARY";
constexpr const char* kHubLibraryDescription =
    "the hub library: sim (the simulated bench), usb (this machine's USB tree, which it shows "
    "but does not program) or a folder holding a vendor's libTessaroKDXLib.so (default: the "
    "setting HubLibrary, else sim; TESSARO_LIB_DIR overrides it)";
constexpr const char* kBadHubLibrary = "--hub-library: %1";

constexpr const char* kHelpDescription = "Shows this help.";
constexpr const char* kUnexpectedArgument = "unexpected argument";
constexpr const char* kTopologyFileName = "FILE.tcf";
constexpr const char* kTopologyFileDescription = "the topology file";
constexpr const char* kTopologyFileMissing = "a .tcf file is needed";

} // namespace

QCommandLineOption HelpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QString::fromLatin1(kHelpDescription));
}

QString HelpWithUsage(const QCommandLineParser& parser, const QString& usage) {
    const QString help = parser.helpText();
    // Keeps the parser's text from its first line break on, under our own usage line. For example,
    // usage "tool dumpotp" gives "usage: tool dumpotp" followed by the parser's options.
    QString text = QStringLiteral("usage: ") + usage + help.mid(help.indexOf(u'\n'));
    // Ensures exactly one final line end for callers that print the text as it is.
    if (!text.endsWith(u'\n')) {
        text += u'\n';
    }
    return text;
}

Command::Command(QString name, QString description)
    : name_(std::move(name)), description_(std::move(description)) {}

void Command::AddArgument(const QString& name, const QString& description, const QString& missing) {
    arguments_.push_back({name, description, missing});
}

void Command::AddLineOption() {
    AddOption(QCommandLineOption(QString::fromLatin1(kLineOption),
                                 QString::fromLatin1(kLineDescription),
                                 QString::fromLatin1(kLineValue)));
}

void Command::ReadLineOption(const QCommandLineParser& parser) {
    // Passes the --line value on; it is empty when the option was not given.
    ledgerconfig::SetCommandLineDatabase(parser.value(QString::fromLatin1(kLineOption)));
}

void Command::AddTopologyFileArgument() {
    AddArgument(QString::fromLatin1(kTopologyFileName),
                QString::fromLatin1(kTopologyFileDescription),
                QString::fromLatin1(kTopologyFileMissing));
}

QString Command::TopologyFileArgument(const QCommandLineParser& parser) {
    // constFirst needs at least one positional argument. Parse only reaches ReadArguments when the
    // count equals the declared arguments, so call this only from ReadArguments of a command that
    // added the topology file.
    return QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
}

// For "program" with FILE.tcf and the line option, this gives "program FILE.tcf [--line URI]
// [--hub-library LIBRARY]". Each option shows its last name, plus its value name when it has one.
QString Command::Synopsis() const {
    QString synopsis = name_;
    for (const Argument& argument : arguments_) {
        synopsis += u' ' + argument.name;
    }
    for (const QCommandLineOption& option : Options()) {
        synopsis += QStringLiteral(" [--") + option.names().constLast();
        if (!option.valueName().isEmpty()) {
            synopsis += u' ' + option.valueName();
        }
        synopsis += u']';
    }
    return synopsis;
}

QString Command::HelpText() const {
    QCommandLineParser parser;
    Describe(parser);
    return HelpWithUsage(parser, QString::fromLatin1(kProgramName) + u' ' + Synopsis());
}

QList<QCommandLineOption> Command::Options() const {
    QList<QCommandLineOption> options = options_;
    // Built on each call instead of being stored, so --hub-library appears only while
    // UsesHubLibrary holds, and always last.
    if (UsesHubLibrary()) {
        options.push_back(QCommandLineOption(QString::fromLatin1(kHubLibraryOption),
                                             QString::fromLatin1(kHubLibraryDescription),
                                             QString::fromLatin1(kHubLibraryValue)));
    }
    return options;
}

void Command::Describe(QCommandLineParser& parser) const {
    parser.setApplicationDescription(description_);
    parser.addOption(HelpOption());
    parser.addOptions(Options());
    for (const Argument& argument : arguments_) {
        parser.addPositionalArgument(argument.name, argument.description);
    }
}

Command::ParseResult Command::Parse(const QStringList& arguments, QString& problem) {
    QCommandLineParser parser;
    Describe(parser);
    // A failed parse, such as an unknown option or a missing option value, keeps the parser's own
    // error text.
    if (!parser.parse(arguments)) {
        problem = parser.errorText();
        return ParseResult::kWrongArguments;
    }
    // Checked before the argument counts, so "--help" works even without the file.
    if (parser.isSet(HelpOption())) {
        return ParseResult::kHelpWanted;
    }
    const qsizetype given = parser.positionalArguments().size();
    // Qt's parser treats the first element as the program's name, so the command's name is not
    // counted among the positional arguments here.
    if (given > arguments_.size()) {
        problem = QString::fromLatin1(kUnexpectedArgument);
        return ParseResult::kWrongArguments;
    }
    if (given < arguments_.size()) {
        // Reports the first argument not given: with no file and the topology argument declared,
        // the problem is "a .tcf file is needed".
        problem = arguments_.at(given).missing;
        return ParseResult::kWrongArguments;
    }
    // An empty ChoiceProblem means the choice is accepted. It is recorded before ReadArguments
    // runs and stays recorded even if ReadArguments then fails.
    if (UsesHubLibrary() && parser.isSet(QString::fromLatin1(kHubLibraryOption))) {
        const QString library = parser.value(QString::fromLatin1(kHubLibraryOption));
        if (const QString wrong = libraryloader::ChoiceProblem(library); !wrong.isEmpty()) {
            problem = QString::fromLatin1(kBadHubLibrary).arg(wrong);
            return ParseResult::kWrongArguments;
        }
        libraryloader::SetCommandLineChoice(library);
    }
    // The subclass gets the last word; an empty problem means the command is ready to execute.
    problem = ReadArguments(parser);
    return problem.isEmpty() ? ParseResult::kReady : ParseResult::kWrongArguments;
}

} // namespace cli
