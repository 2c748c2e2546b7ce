// Reading the command line with Qt's parser, and following it before any window or lock exists.
#include "app/commandline.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include "app/datafolder.h"
#include "app/helppage.h"

namespace kerbona::app {

namespace {

// Turns the command line into a CommandLine record and acts on it in two stages.
// answerHelpOrVersion comes first, on the raw arguments: it ignores parse errors, since Qt's own
// options are still among them. followCommandLine comes once those are gone, and there an error
// ends the start. Both go through parseCommandLine, which, like helpText, sets up a fresh parser
// from Options, so the help describes the same options that are parsed.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};
    QCommandLineOption dataFolder{
        QStringLiteral("data-folder"),
        QStringLiteral("Keep HISCORE.DAT and KERBONA.SET in $XDG_DATA_HOME/kerbona "
                       "(~/.local/share/kerbona by default), as the desktop menu's entry does. "
                       "Without it the game keeps them in the folder it is started in.")};

    void describe(QCommandLineParser& parser) const {
        parser.setApplicationDescription(
            QStringLiteral("Kerbona, a timed knight's tour: jump the knight over every square of "
                           "the board against the clock."));
        // Qt's own options are single words after one dash (-platform): read them as such, not
        // as a row of one-letter options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, dataFolder});
    }
};

// Qt's own options, as Qt 6 takes them out of the line: those followed by a value, and those that
// stand alone. Either may begin with one dash or two.
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "style", "stylesheet", "session",
    // X11's, which Qt takes only there
    "display", "geometry", "title", "icon", "name", "visual"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb"};
// Those Qt also takes as one word, the value after "=".
constexpr const char* kQtOptionsWithEquals[] = {"style", "stylesheet", "qmljsdebugger"};

bool isOneOf(const QString& name, const auto& names) {
    for (const char* known : names) {
        if (name == QLatin1String(known))
            return true;
    }
    return false;
}

// The line without Qt's own options: what is left is the game's to judge.
QStringList withoutQtOptions(const QStringList& arguments) {
    QStringList left;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i == 0 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--")) {
            left << argument;
            continue;
        }
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        if (equals > 0 && isOneOf(name.left(equals), kQtOptionsWithEquals))
            continue;
        if (isOneOf(name, kQtFlags))
            continue;
        if (isOneOf(name, kQtOptionsWithValue) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        left << argument;
    }
    return left;
}

void say(const QString& text) {
    std::fprintf(stderr, "kerbona: %s\n", qPrintable(text));
}

QString currentFolder() {
    return QDir::currentPath();
}

// Moves into the data folder, or says why the game plays in the home folder instead.
void enterDataFolder() {
    const DataPlaces places = dataPlaces();
    QString why = places.why;
    if (why.isEmpty()) {
        const PreparedFolder prepared =
            prepareDataFolder(places.folder, places.home, shippedHelpPage());
        for (const QString& note : prepared.notes)
            say(note);
        if (!prepared.copied.isEmpty())
            say(QStringLiteral("copied %1 from %2 into %3, where the game keeps its files now")
                    .arg(prepared.copied.join(QStringLiteral(" and ")), places.home,
                         places.folder));
        if (!prepared.usable)
            why = prepared.why;
        else if (::chdir(QFile::encodeName(places.folder).constData()) != 0)
            why =
                places.folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (why.isEmpty())
        return;
    // Where a start from the menu played before there was a data folder, with the player's
    // files.
    if (!places.home.isEmpty() && ::chdir(QFile::encodeName(places.home).constData()) == 0) {
        say(QStringLiteral("the data folder cannot be used (%1); the game keeps its files in the "
                           "home folder, %2")
                .arg(why, places.home));
        return;
    }
    say(QStringLiteral("the data folder cannot be used (%1); the game keeps its files in the "
                       "folder it was started in, %2")
            .arg(why, currentFolder()));
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    const Options options;
    QCommandLineParser parser;
    options.describe(parser);
    CommandLine line;
    if (!parser.parse(withoutQtOptions(arguments)))
        line.error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        line.error = QStringLiteral("Unexpected argument '%1'.")
                         .arg(parser.positionalArguments().constFirst());
    line.help = parser.isSet(options.help);
    line.version = parser.isSet(options.version);
    line.dataFolder = parser.isSet(options.dataFolder);
    return line;
}

QString helpText(const QString& program) {
    const Options options;
    QCommandLineParser parser;
    options.describe(parser);
    // Without an application object Qt names the program by a placeholder.
    return parser.helpText().replace(QStringLiteral("<executable_name>"), program);
}

QString versionText() {
    return QStringLiteral("kerbona " KERBONA_VERSION "\n");
}

int answerCommandLine(int argc, char** argv, CommandLine* line) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    *line = parseCommandLine(arguments);
    if (!line->error.isEmpty()) {
        say(line->error + QStringLiteral(" Try 'kerbona --help' for the options."));
        return 2;
    }
    if (!line->help && !line->version)
        return -1;
    const QString text = line->help ? helpText(QStringLiteral("kerbona")) : versionText();
    std::fputs(qPrintable(text), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void followCommandLine(const CommandLine& line) {
    if (line.dataFolder)
        enterDataFolder();
}

}  // namespace kerbona::app
