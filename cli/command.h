// One command of the runner: its name, what it does, its arguments and options, and what it
// does once they are read. The runner reads the command line once and hands the command its
// part of it.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace cli {

// -h/--help, for the runner and for every command.
QCommandLineOption HelpOption();

class Command {
public:
    enum class ParseResult { kReady, kHelpWanted, kWrongArguments };

    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const QString& Name() const { return name_; }
    const QString& Description() const { return description_; }
    // How the command is called: "program FILE.tcf [--automated] [--timeout SECONDS]".
    QString Synopsis() const;
    // The command's --help text.
    QString HelpText() const;

    // Reads `arguments` (the command's name first). On kWrongArguments `problem` says why.
    ParseResult Parse(const QStringList& arguments, QString& problem);
    // Runs the command once its arguments are read; returns the exit code.
    virtual int Execute() = 0;
    // Whether the command must be the only copy of the tool running (it drives the hubs).
    virtual bool NeedsSingleInstance() const { return true; }
    // Whether the command starts the sheet with a hub library (it then takes --hub-library).
    virtual bool UsesHubLibrary() const { return true; }

protected:
    Command(QString name, QString description);

    // A positional argument the command needs; `missing` is the problem shown without it.
    void AddArgument(const QString& name, const QString& description, const QString& missing);
    void AddOption(const QCommandLineOption& option) { options_.push_back(option); }
    // The topology file of "program" and "new"; read back made absolute.
    void AddTopologyFileArgument();
    static QString TopologyFileArgument(const QCommandLineParser& parser);
    // --line URI: the line database (line mode), unless TESSARO_LINE_DB names one.
    void AddLineOption();
    static void ReadLineOption(const QCommandLineParser& parser);
    // Takes the values over from a parse that found the right arguments; returns what is
    // wrong with them, empty when nothing is.
    virtual QString ReadArguments(const QCommandLineParser& parser) = 0;

private:
    struct Argument {
        QString name;
        QString description;
        QString missing;
    };

    void Describe(QCommandLineParser& parser) const;
    // The command's options, --hub-library last when it takes it.
    QList<QCommandLineOption> Options() const;

    QString name_;
    QString description_;
    QList<Argument> arguments_;
    QList<QCommandLineOption> options_;
};

// A parser's help text under our own usage line (the parser's names the program as it was
// called, with its folder).
QString HelpWithUsage(const QCommandLineParser& parser, const QString& usage);

} // namespace cli
