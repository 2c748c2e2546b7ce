// The game's command line: what each line asks for, and the real program's --help and --version,
// which need no display.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/commandline.h"

using kerbona::app::CommandLine;
using kerbona::app::parseCommandLine;

namespace {

// Checks the command line at two levels: parseCommandLine() called directly, and the built program
// run as a child process whose exit status and output are compared. Each child gets a changed copy
// of the environment, with HOME, the working folder and the runtime folder set to fresh temporary
// folders, which are checked for being empty after the run.
constexpr int kRunTimeoutMs = 20000;  // generous: the sanitizer build starts slowly

// The environment of a machine with no display at all.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The status stays -1 when the program did not start, did not end in time or crashed, so a
// comparison with 0 or 2 fails instead of judging a run that never finished.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run runGame(const QStringList& arguments, const QProcessEnvironment& env, const QString& folder) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(KERBONA_EXE), arguments);
    Run run;
    // waitForFinished() also gives false if the program could not be started. The kill and the
    // second wait make sure that no child outlives the QProcess object.
    if (!p.waitForFinished(kRunTimeoutMs) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.status = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table for the slot of
// the same name, which then runs once for each row.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void eachLineAsksForWhatItSays_data();
    void eachLineAsksForWhatItSays();
    void theHelpNamesEveryOption();
    void helpAndVersionNeedNoDisplayAndTouchNoFile_data();
    void helpAndVersionNeedNoDisplayAndTouchNoFile();
    void anUnknownOptionIsRefusedBeforeAnyFileOrLock_data();
    void anUnknownOptionIsRefusedBeforeAnyFileOrLock();
};

void CommandLineTest::eachLineAsksForWhatItSays_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<bool>("dataFolder");
    QTest::addColumn<bool>("refused");
    const QString game = QStringLiteral("kerbona");
    QTest::newRow("nothing") << QStringList{game} << false << false << false << false;
    QTest::newRow("--help") << QStringList{game, "--help"} << true << false << false << false;
    QTest::newRow("-h") << QStringList{game, "-h"} << true << false << false << false;
    QTest::newRow("--version") << QStringList{game, "--version"} << false << true << false << false;
    QTest::newRow("-v") << QStringList{game, "-v"} << false << true << false << false;
    QTest::newRow("--data-folder")
        << QStringList{game, "--data-folder"} << false << false << true << false;
    // The option and its value must be passed over together: if only -platform were skipped, xcb
    // would be left as an argument and the line would count as refused.
    QTest::newRow("help beside Qt's own option")
        << QStringList{game, "-platform", "xcb", "--help"} << true << false << false << false;
    // Mixes the forms an option can take: its value in the next entry, its value after "=", and no
    // value at all (-reverse). None of the values may be taken for an argument.
    QTest::newRow("Qt's options, with their values")
        << QStringList{game, "--style", "fusion", "-style=fusion", "-reverse", "-display",
                       ":9", "-title",  "x",      "--data-folder"}
        << false << false << true << false;
    // help and refused can both be set. The parser reports both, and the run tests below show
    // which one wins in the program: such a line ends with status 2.
    QTest::newRow("help beside an unknown option")
        << QStringList{game, "--bogus", "--help"} << true << false << false << true;
    QTest::newRow("the version and an argument")
        << QStringList{game, "--version", "extra"} << false << true << false << true;
    QTest::newRow("unknown option")
        << QStringList{game, "--bogus"} << false << false << false << true;
    // The option is recognised and the line is refused all the same, because the option takes no
    // value.
    QTest::newRow("a value for --data-folder")
        << QStringList{game, "--data-folder=/tmp"} << false << false << true << true;
    QTest::newRow("a file name") << QStringList{game, "HISCORE.DAT"} << false << false << false
                                 << true;
}

void CommandLineTest::eachLineAsksForWhatItSays() {
    QFETCH(QStringList, arguments);
    const CommandLine line = parseCommandLine(arguments);
    QTEST(line.help, "help");
    QTEST(line.version, "version");
    QTEST(line.dataFolder, "dataFolder");
    // Only the presence of an error text is compared here; its wording is compared in the error
    // output of the real program below.
    QTEST(!line.error.isEmpty(), "refused");
}

void CommandLineTest::theHelpNamesEveryOption() {
    const QString help = kerbona::app::helpText(QStringLiteral("kerbona"));
    QVERIFY2(help.contains(QStringLiteral("-h, --help")), qPrintable(help));
    QVERIFY2(help.contains(QStringLiteral("-v, --version")), qPrintable(help));
    QVERIFY2(help.contains(QStringLiteral("--data-folder")), qPrintable(help));
    // Both places must stand in the help as written, with the variable and the ~ not replaced by
    // the folders of the user who runs the test.
    QVERIFY2(help.contains(QStringLiteral("$XDG_DATA_HOME/kerbona")), qPrintable(help));
    QVERIFY2(help.contains(QStringLiteral("~/.local/share/kerbona")), qPrintable(help));
}

void CommandLineTest::helpAndVersionNeedNoDisplayAndTouchNoFile_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("--help") << "--help"
                            << "Usage: kerbona [options]";
    QTest::newRow("-h") << "-h"
                        << "Usage: kerbona [options]";
    QTest::newRow("--version") << "--version"
                               << "kerbona " KERBONA_VERSION;
    QTest::newRow("-v") << "-v"
                        << "kerbona " KERBONA_VERSION;
}

void CommandLineTest::helpAndVersionNeedNoDisplayAndTouchNoFile() {
    QFETCH(QString, option);
    QFETCH(QString, firstLine);
    QTemporaryDir work;
    QTemporaryDir runtime;
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("HOME"), work.path());
    // --data-folder goes with each option, and the help or the version alone is still the expected
    // result.
    const Run run = runGame({option, QStringLiteral("--data-folder")}, env, work.path());
    QCOMPARE(run.status, 0);
    // Section 0 to 0, split at the line ends, is the first line without its end; the lines after
    // it are not compared.
    QCOMPARE(run.out.section(QLatin1Char('\n'), 0, 0), firstLine);
    QCOMPARE(run.err, QString());
    QVERIFY2(QDir(work.path()).isEmpty(), "no data file and no data folder");
    QVERIFY2(QDir(runtime.path()).isEmpty(), "no lock");
}

void CommandLineTest::anUnknownOptionIsRefusedBeforeAnyFileOrLock_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("said");
    struct Line {
        const char* name;
        QStringList arguments;
        QString said;
    };
    // In the last line "--" ends the options, so the -v after it is a plain argument and does not
    // ask for the version.
    const Line lines[] = {
        {"an unknown option", {"--no-such-option"}, "Unknown option 'no-such-option'."},
        {"an unknown short option", {"-x"}, "Unknown option 'x'."},
        {"an argument", {"foo"}, "Unexpected argument 'foo'."},
        {"the version and an argument", {"--version", "extra"}, "Unexpected argument 'extra'."},
        {"the help and an unknown option", {"--help", "--bogus"}, "Unknown option 'bogus'."},
        {"the data folder and an argument", {"--data-folder", "x"}, "Unexpected argument 'x'."},
        {"a value for the data folder",
         {"--data-folder=/tmp"},
         "Unexpected value after '--data-folder'."},
        {"an argument after the options' end", {"--", "-v"}, "Unexpected argument '-v'."},
    };
    // Each of the eight lines is run with and without a display, which gives sixteen rows. A
    // refusal that needed a display would fail in the second of each pair.
    for (const Line& line : lines) {
        for (const bool display : {true, false}) {
            QTest::addRow("%s, %s", line.name, display ? "with a display" : "without one")
                << line.arguments << display << line.said;
        }
    }
}

void CommandLineTest::anUnknownOptionIsRefusedBeforeAnyFileOrLock() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(QString, said);
    QTemporaryDir work;
    QTemporaryDir runtime;
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("HOME"), work.path());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    QStringList line = arguments;
    if (display) {
        // The offscreen platform plugin stands for the display, so the test needs no real one.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Qt's own options are Qt's: left out before the game judges the line.
        line = QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} + arguments;
    }
    const Run run = runGame(line, env, work.path());
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    // The whole error output is compared, so a second message, for instance one from Qt about a
    // missing display, would fail the test too.
    QCOMPARE(run.err,
             QStringLiteral("kerbona: %1 Try 'kerbona --help' for the options.\n").arg(said));
    QVERIFY2(QDir(work.path()).isEmpty(), "no data file and no data folder");
    QVERIFY2(QDir(runtime.path()).isEmpty(), "no lock");
}

// Runs the tests under a QCoreApplication, so the test program itself needs no display either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
