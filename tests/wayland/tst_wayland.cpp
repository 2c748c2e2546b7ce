// The game on a real Wayland compositor (a headless Weston started here): its window as the
// compositor sees it, the small-screen warning, a second copy, and play with the same files as
// on X11.
//
// Headless Weston has no seat, so no input reaches a client from outside. The steps therefore
// run inside a game process that is a real Wayland client (the start-up of the game itself, on
// Qt's wayland platform): keys enter Qt through the window-system interface, where the Wayland
// platform's keyboard delivers them, and the compositor's log shows every window they open and
// close. The same steps run on X11 for the files to compare.
#include <cstdio>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/session.h"
#include "app/singleinstance.h"
#include "displays.h"
#include "scriptedrandom.h"
#include "ui/aboutdialog.h"
#include "ui/clearlistdialog.h"
#include "ui/gameoverdialog.h"
#include "ui/mainwindow.h"
#include "ui/nameentrydialog.h"
#include "ui/screenwarning.h"
#include "ui/settingsdialog.h"

using namespace kerbona;

namespace {

constexpr int kWaitMs = 20000;  // generous: the sanitizer build starts slowly
const char kClientRole[] = "--in-game";
const QString kToken = QStringLiteral("kerbona-test-token_42");

QSize sizeFrom(const QString& text) {
    const QStringList wh = text.split(QLatin1Char('x'));
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

// A best-results list of ten empty places, so that any score ranks and the name is asked for.
QByteArray emptyList() {
    QByteArray record("\x05- - -", 6);
    record.append(15, '\0');
    record.append("\x01\x0a\x00\x00\x00\x00\x00", 7);
    return record.repeated(10);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ---- inside the game: the steps, on whatever platform the process runs

// Answers each modal dialog as it opens, noting its caption.
class DialogAnswerer {
public:
    std::function<void(QDialog*)> answer;
    QStringList seen;

    void arm() {
        QTimer::singleShot(0, &context_, [this] { poll(); });
    }

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && dialog != last_) {
            seen << dialog->windowTitle();
            (void)QTest::qWaitForWindowExposed(dialog);
            answer(dialog);
            // One left open is not answered again; a closed one may come back.
            last_ = dialog->isVisible() ? dialog : nullptr;
        } else if (!dialog) {
            last_ = nullptr;
        }
        QTimer::singleShot(5, &context_, [this] { poll(); });
    }

    QObject context_;
    QDialog* last_ = nullptr;
};

class InGame : public QObject {
    Q_OBJECT

private slots:
    void startsOnTheCompositorsOutput();
    void theMenuKeysTheLettersAndEveryDialogWork();
    void theFirstCopyIsAskedWithTheSecondCopysToken();
    void ctrlQAndKEndTheGame();
    void cleanupTestCase();

private:
    bool onWayland() const { return QGuiApplication::platformName() == QLatin1String("wayland"); }
    // Headless Weston has no seat and so no keyboard focus to give: say which window has it, as
    // a seat's keyboard would. On X11 the window asks for the focus the usual way.
    bool focus(QWidget* window) {
        if (onWayland()) {
            QApplication::setActiveWindow(window);
            return QApplication::activeWindow() == window;
        }
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
    // A key as the platform delivers it: through the window, not straight to a widget.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::activeWindow()->windowHandle(), k, mods);
    }
    void letter(char c) {
        QTest::keyClick(QApplication::activeWindow()->windowHandle(), Qt::Key(c), Qt::NoModifier);
    }
    // The square of the first move number marked in reach of the knight.
    std::pair<int, int> firstHint() const {
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 10; ++c)
                if (windows().main->SquareButtons[r - 1][c - 1]->captionColour() == Qt::white &&
                    !windows().main->SquareButtons[r - 1][c - 1]->text().isEmpty())
                    return {r, c};
        return {0, 0};
    }
    // Steers the board's focus to a place with the arrows and presses Space there.
    void moveTo(std::pair<int, int> place) {
        ui::BoardPanel* board = windows().main->Panel1;
        while (board->focusRow() != place.first)
            key(board->focusRow() < place.first ? Qt::Key_Down : Qt::Key_Up);
        while (board->focusCol() != place.second)
            key(board->focusCol() < place.second ? Qt::Key_Right : Qt::Key_Left);
        key(Qt::Key_Space);
    }

    // The game's windows once started.
    const app::Windows& windows() const { return session_->windows(); }

    test::ScriptedRandom random_;
    std::unique_ptr<app::Session> session_;
};

void InGame::startsOnTheCompositorsOutput() {
    QCOMPARE(QGuiApplication::platformName(), qEnvironmentVariable("KERBONA_EXPECT_PLATFORM"));
    const QSize output = sizeFrom(qEnvironmentVariable("KERBONA_EXPECT_OUTPUT"));
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->size() * screen->devicePixelRatio(), output);

    DialogAnswerer warning;
    QString shownSize;
    warning.answer = [this, &shownSize](QDialog* dialog) {
        ui::ScreenWarning* screenWarning = session_ ? windows().screenWarning : nullptr;
        if (!screenWarning || dialog != screenWarning)
            return;
        shownSize = screenWarning->res->text();
        screenWarning->btnIgen->click();
    };
    warning.arm();
    random_.script = {5, 5};
    session_ = std::make_unique<app::Session>();
    session_->start(random_);
    QVERIFY(!session_->endProgram());
    QVERIFY(windows().main);
    const bool small = output.width() < 800 || output.height() < 600;
    QCOMPARE(warning.seen, small ? QStringList{QStringLiteral("Hiba")} : QStringList{});
    if (small)
        QCOMPARE(shownSize, QStringLiteral("%1 x %2").arg(output.width()).arg(output.height()));

    ui::MainWindow* form = windows().main;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->centralWidget()->size(), QSize(684, 410));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(form->windowHandle()->minimumSize(), form->windowHandle()->maximumSize());
    QCOMPARE(form->windowHandle()->minimumSize(), form->size());
}

void InGame::theMenuKeysTheLettersAndEveryDialogWork() {
    if (!session_)
        QSKIP("the game did not start");
    ui::MainWindow* form = windows().main;
    QVERIFY(focus(form));

    // The toolbar letters: Z pauses, F resumes.
    letter('Z');
    QVERIFY(form->pauseChecked());
    letter('F');
    QVERIFY(!form->pauseChecked());

    // A move, then F2: a new game on the knight's scripted place.
    form->Timer2->fire();
    moveTo(firstHint());
    QCOMPARE(int(form->game().MoveNo), 2);
    random_.script = {5, 5};
    key(Qt::Key_F2);
    QCOMPARE(int(form->game().MoveNo), 1);

    // B and F9 open the settings, closed with OK (which writes the settings file); the list's
    // clearing is answered "&Nem"; the About window is closed with its OK button.
    DialogAnswerer answerer;
    const app::Windows& w = windows();
    answerer.answer = [&w](QDialog* dialog) {
        if (dialog == w.settings)
            w.settings->BitBtn1->click();
        else if (dialog == w.clearList)
            w.clearList->BitBtn2->click();
        else if (dialog == w.about)
            w.about->BitBtn1->click();
        else if (dialog == w.nameEntry)
            w.nameEntry->BitBtn1->click();
        else if (dialog == w.gameOver)
            w.gameOver->BitBtn1->click();
    };
    answerer.arm();
    letter('B');
    QVERIFY(focus(form));
    key(Qt::Key_F9);
    QVERIFY(focus(form));
    form->Nvjegy1->trigger();
    QVERIFY(focus(form));
    form->Legjobbaklistjnaktrlse1->trigger();
    QVERIFY(focus(form));
    QVERIFY(!form->pauseChecked());

    // One move and F10: the score ranks first on the empty list and the name is asked for (the
    // clock is held, so both platforms store the same result). F10 at once in the next game:
    // no score, no place, and the game says it is over.
    form->Timer2->fire();
    moveTo(firstHint());
    form->Timer1->setEnabled(false);
    random_.script = {5, 5};
    key(Qt::Key_F10);
    QVERIFY(focus(form));
    key(Qt::Key_F10);
    QVERIFY(focus(form));
    QVERIFY2(answerer.seen.size() == 6, qPrintable(answerer.seen.join(QStringLiteral(", "))));
    QCOMPARE(QSet<QString>(answerer.seen.begin(), answerer.seen.end()),
             (QSet<QString>{QStringLiteral("Beállítások"), QStringLiteral("Kerbona névjegye"),
                            QStringLiteral("Lista törlése"), QStringLiteral("Gratula!"),
                            QStringLiteral("Vége a játéknak")}));
    for (QWidget* dialog :
         std::initializer_list<QWidget*>{w.settings, w.about, w.clearList, w.nameEntry, w.gameOver})
        QVERIFY(dialog->isHidden());
    QCOMPARE(form->HitListGrid->item(1, 1)->text(), w.settings->Edit1->text());
}

void InGame::theFirstCopyIsAskedWithTheSecondCopysToken() {
    if (!session_)
        QSKIP("the game did not start");
    // This process holds the lock where the real game looks for it, as a first copy does.
    app::SingleInstance first;
    QCOMPARE(first.acquire(), app::SingleInstance::Role::First);
    QSignalSpy asked(&first, &app::SingleInstance::raiseRequested);
    QObject::connect(&first, &app::SingleInstance::raiseRequested, [this](const QString& token) {
        app::raiseWithoutRestoring(windows().main, token);
    });

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), kToken);
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(QDir::tempPath());
    second.start(QStringLiteral(KERBONA_EXE), QStringList{});
    QVERIFY(second.waitForStarted(kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, kWaitMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), kToken);
    // Handed to Qt's activation request and never left for a program started later.
    QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    QVERIFY(windows().main->isVisible());
    QVERIFY(!windows().main->isMinimized());
}

void InGame::ctrlQAndKEndTheGame() {
    if (!session_)
        QSKIP("the game did not start");
    ui::MainWindow* form = windows().main;
    QVERIFY(focus(form));
    key(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form->isVisible());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QVERIFY(focus(form));
    letter('K');
    QVERIFY(!form->isVisible());
}

void InGame::cleanupTestCase() {
    session_.reset();
}

// ---- outside: the compositor, the real game, and the comparison with X11

class OnWayland : public QObject {
    Q_OBJECT

private slots:
    void theCompositorSeesOneFixedWindowNamedForItsMenuEntry();
    void theScreenWarningFollowsTheOutputSize_data();
    void theScreenWarningFollowsTheOutputSize();
    void aSecondCopyEndsWithoutAWindow();
    void playOpensAndClosesEveryDialogAndWritesWhatX11Writes();

private:
    // Runs this executable's in-game steps (all, or the ones named) in a working directory.
    bool runInGame(const QProcessEnvironment& env, const QString& dir, QSize output,
                   const QStringList& functions, QString* output_) {
        QProcess p;
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("KERBONA_EXPECT_PLATFORM"),
                 e.value(QStringLiteral("QT_QPA_PLATFORM")));
        e.insert(QStringLiteral("KERBONA_EXPECT_OUTPUT"),
                 QStringLiteral("%1x%2").arg(output.width()).arg(output.height()));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), QStringList{kClientRole} + functions);
        const bool done = p.waitForFinished(120000);
        *output_ = QString::fromLocal8Bit(p.readAll());
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The real game in a working directory, under the given environment.
    std::unique_ptr<QProcess> startGame(const QProcessEnvironment& env, const QString& dir) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(KERBONA_EXE), QStringList{});
        p->waitForStarted(kWaitMs);
        return p;
    }
    static void stop(QProcess& p) {
        p.terminate();
        if (!p.waitForFinished(kWaitMs))
            p.kill();
        p.waitForFinished(kWaitMs);
    }
    static bool waitForFile(const QString& path) {
        return QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, kWaitMs);
    }
};

void OnWayland::theCompositorSeesOneFixedWindowNamedForItsMenuEntry() {
    test::Weston weston({1024, 768});
    QVERIFY2(weston.ok(), qPrintable(weston.error()));
    QTemporaryDir dir;
    auto game = startGame(weston.clientEnvironment(), dir.path());
    const bool mapped = weston.waitForToplevel(
        [](const test::Toplevel& t) { return !t.appId.isEmpty() && t.maxSize.isValid(); });
    QVERIFY2(mapped, qPrintable(QString::fromLocal8Bit(game->readAll())));
    const QList<test::Toplevel> toplevels = weston.toplevels();
    QCOMPARE(toplevels.size(), 1);
    const test::Toplevel& main = toplevels.first();
    QCOMPARE(main.title, QStringLiteral("Kerbona"));
    QCOMPARE(main.appId, QStringLiteral("org.kerbona.Kerbona"));
    // Not resizable: the smallest and the largest size the compositor may give are one, the
    // client area's width and its height with the menu bar.
    QCOMPARE(main.minSize, main.maxSize);
    QCOMPARE(main.minSize.width(), 684);
    QVERIFY2(main.minSize.height() > 410 && main.minSize.height() < 460,
             qPrintable(QStringLiteral("height %1").arg(main.minSize.height())));
    QCOMPARE(game->state(), QProcess::Running);
    stop(*game);
}

void OnWayland::theScreenWarningFollowsTheOutputSize_data() {
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QString>("firstWindow");
    QTest::newRow("640 x 480") << QSize(640, 480) << QStringLiteral("Hiba");
    QTest::newRow("799 x 600") << QSize(799, 600) << QStringLiteral("Hiba");
    QTest::newRow("800 x 599") << QSize(800, 599) << QStringLiteral("Hiba");
    QTest::newRow("800 x 600") << QSize(800, 600) << QStringLiteral("Kerbona");
}

void OnWayland::theScreenWarningFollowsTheOutputSize() {
    QFETCH(QSize, output);
    QFETCH(QString, firstWindow);
    test::Weston weston(output);
    QVERIFY2(weston.ok(), qPrintable(weston.error()));
    // The real game: the first window the compositor gets is the warning or the main window.
    {
        QTemporaryDir dir;
        auto game = startGame(weston.clientEnvironment(), dir.path());
        QVERIFY(weston.waitForToplevel([](const test::Toplevel& t) { return !t.title.isEmpty(); }));
        QCOMPARE(weston.toplevels().first().title, firstWindow);
        stop(*game);
    }
    // The warning's size, and "&Igen" leading on to the main window, from inside the game.
    if (firstWindow == QLatin1String("Hiba")) {
        QTemporaryDir dir;
        QString log;
        QVERIFY2(runInGame(weston.clientEnvironment(), dir.path(), output,
                           {QStringLiteral("startsOnTheCompositorsOutput")}, &log),
                 qPrintable(log));
    }
}

void OnWayland::aSecondCopyEndsWithoutAWindow() {
    test::Weston weston({1024, 768});
    QVERIFY2(weston.ok(), qPrintable(weston.error()));
    QTemporaryDir dir;
    auto first = startGame(weston.clientEnvironment(), dir.path());
    QVERIFY(weston.waitForToplevel([](const test::Toplevel& t) { return t.maxSize.isValid(); }));

    QProcessEnvironment env = weston.clientEnvironment();
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), kToken);
    auto second = startGame(env, dir.path());
    QVERIFY(second->waitForFinished(kWaitMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(weston.toplevels().size(), 1);  // the first copy's window alone
    QCOMPARE(first->state(), QProcess::Running);
    stop(*first);
}

void OnWayland::playOpensAndClosesEveryDialogAndWritesWhatX11Writes() {
    QTemporaryDir onWayland;
    QTemporaryDir onX11;
    for (const QTemporaryDir* dir : {&onWayland, &onX11})
        QVERIFY(writeFile(QDir(dir->path()).filePath(QStringLiteral("HISCORE.DAT")), emptyList()));

    test::Weston weston({1024, 768});
    QVERIFY2(weston.ok(), qPrintable(weston.error()));
    QString log;
    QVERIFY2(runInGame(weston.clientEnvironment(), onWayland.path(), {1024, 768}, {}, &log),
             qPrintable(log));
    // Every dialog was a window of its own on the compositor, and was taken down again.
    const QList<test::Toplevel> toplevels = weston.toplevels();
    for (const QString& title : {QStringLiteral("Beállítások"), QStringLiteral("Kerbona névjegye"),
                                 QStringLiteral("Lista törlése"), QStringLiteral("Gratula!"),
                                 QStringLiteral("Vége a játéknak")}) {
        int opened = 0;
        for (const test::Toplevel& t : toplevels) {
            if (t.title == title) {
                ++opened;
                QVERIFY2(t.destroyed, qPrintable(title + QStringLiteral(" stayed open")));
                QCOMPARE(t.appId, QStringLiteral("org.kerbona.Kerbona"));
            }
        }
        QVERIFY2(opened >= 1, qPrintable(title + QStringLiteral(" never opened")));
    }

    test::Xvfb xvfb;
    QVERIFY(xvfb.ok());
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(runInGame(xvfb.clientEnvironment(runtime.path()), onX11.path(), {1024, 768}, {}, &log),
             qPrintable(log));

    for (const QString& name : {QStringLiteral("HISCORE.DAT"), QStringLiteral("KERBONA.SET")}) {
        const QByteArray wayland = readFile(QDir(onWayland.path()).filePath(name));
        QCOMPARE(wayland.size(), name == QLatin1String("HISCORE.DAT") ? 280 : 27);
        QCOMPARE(wayland.toHex(), readFile(QDir(onX11.path()).filePath(name)).toHex());
    }
    // The result really was stored: the first place is no longer empty.
    QVERIFY(readFile(QDir(onWayland.path()).filePath(QStringLiteral("HISCORE.DAT"))).left(28) !=
            emptyList().left(28));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kClientRole) == 0) {
        QApplication app(argc, argv);
        // As the game's entry point names itself.
        QApplication::setApplicationName(QStringLiteral("Kerbona"));
        QGuiApplication::setDesktopFileName(QStringLiteral("org.kerbona.Kerbona"));
        InGame steps;
        QStringList args = app.arguments();
        args.removeAt(1);
        return QTest::qExec(&steps, args);
    }
    const QString missing = test::waylandMissing();
    if (!missing.isEmpty()) {
        std::printf("SKIPPED: %s\n", qPrintable(missing));
        return 77;
    }
    {
        // A compositor that cannot start here (no headless back end, a locked-down sandbox) is
        // a reason to skip, not a failure of the game.
        QCoreApplication probeApp(argc, argv);
        test::Weston probe({1024, 768});
        if (!probe.ok()) {
            std::printf("SKIPPED: %s\n", qPrintable(probe.error().left(600)));
            return 77;
        }
    }
    QCoreApplication app(argc, argv);
    OnWayland tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_wayland.moc"
