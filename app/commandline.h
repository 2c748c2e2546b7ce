// The game's command line: its help, its version, and the folder the menu's start plays in.
#pragma once

#include <QString>
#include <QStringList>

namespace kerbona::app {

// What a command line asks for. Qt's own options (-platform, -style, ...) are Qt's to follow: they
// are left out before the game judges the line, with their values.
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

// First of all, before the display is looked for and before any file or lock: refuses a line the
// game does not understand (status 2), or prints the help or the version when asked (status 0).
// Returns the exit status then, or -1 to go on with *line as read.
int answerCommandLine(int argc, char** argv, CommandLine* line);

// Once Qt's application exists, before the lock and the files: with --data-folder moves into that
// folder, or says on standard error why it plays in the folder it was started in.
void followCommandLine(const CommandLine& line);

}  // namespace kerbona::app
