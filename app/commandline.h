// The game's command line: its help, its version, and the folder the menu's start plays in.
#pragma once

#include <QString>
#include <QStringList>

namespace kerbona::app {

// What a command line asks for. Qt's own options (-platform, -style, ...) are not the game's:
// until Qt's application has taken them out, they are left unjudged.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool dataFolder = false;  // keep the two files in the user's data folder
    QString error;            // why the line cannot be followed; empty when it can
};

CommandLine parseCommandLine(const QStringList& arguments);

// The text --help and --version print.
QString helpText(const QString& program);
QString versionText();

// Before Qt's application exists, so that neither needs a display: prints the help or the
// version when asked. Returns the exit status then, or -1 to go on.
int answerHelpOrVersion(int argc, char** argv);

// Once Qt's application has taken its own options: refuses a line the game does not understand
// (status 2), and with --data-folder moves into that folder, or says on standard error why it
// plays in the folder it was started in. Returns the exit status, or -1 to go on.
int followCommandLine(const QStringList& arguments);

}  // namespace kerbona::app
