// The main window through its real widgets: squares, labels, timers, menus, keys and the table.
#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/session.h"
#include "core/random.h"
#include "data/hitlist.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "mainwindowfixture.h"
#include "scriptedrandom.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/mainwindow.h"

using namespace kerbona;
using ui::MainWindow;
using ui::SquareButton;

namespace {

using test::ScriptedRandom;

// Plays the game through its main window with real clicks, keys and commands, and reads back what
// squares, labels, menus and table show. The struct adds input and counting helpers to the shared
// window fixture, which starts with a game opened on (5, 5) and the clock stopped until the first
// click. Time is mostly moved by firing the window's timers by hand, so a minute of play takes no
// minute. Setting the scripted numbers before a new game fixes its opening square. One test builds
// the window itself, to see it before any game, and one tests a timer alone.
struct Fixture : test::MainWindowFixture {
    using MainWindowFixture::MainWindowFixture;

    // Presses and releases in the middle of the square, so it counts as a completed click.
    void click(int row, int col) const { QTest::mouseClick(square(row, col), Qt::LeftButton); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        // Keys go to the window itself, not to a button, so a test passes only if the window
        // routes them onward.
        QTest::keyClick(form.get(), key, modifiers);
    }
    bool paused() const { return form->pauseChecked(); }
    int visibleSquares() const {
        int n = 0;
        for (const auto& row : form->squareButtons)
            for (SquareButton* s : row)
                n += !s->isHidden();
        // isHidden() tells whether the square itself was hidden. isVisible() would also be false
        // for a square whose window is not on the screen, and the count would then say nothing
        // about the board.
        return n;
    }
};

QColor pixelAt(QWidget* widget, QPoint pos) {
    // The position is in logical pixels but the grabbed image is in device pixels: at a ratio of
    // 1.5, (20, 20) is read at (30, 30).
    return widget->grab().toImage().pixelColor(pos * widget->devicePixelRatioF());
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowHasItsFixedFrameAndStartsCentred();
    // Qt Test pairs a slot ending in _data with the test of the same name: the first fills the
    // table, and the second then runs once for each row. The two names must stay in step.
    void squareClicksAreJudgedByTheGame_data();
    void squareClicksAreJudgedByTheGame();
    void onlyACompletedLeftClickOverTheSameSquareCounts();
    void aHiddenSquareLeavesThePanelUnderTheMouse();
    void aClickRepaintsOnlyTheSquaresThatChanged();
    void ticksDriveTheClockAndTheScore();
    void ticksBeforeTheFirstGameChangeNothing();
    void aRunningTimerKeepsItsPeriodWhenSwitchedOnAgain();
    void menuNewGameKeepsThePauseButToolbarNewGameEndsIt();
    void thePauseMenuItemFlipsTheFlagOnceWhenTriggered();
    void endOfGameWhilePausedShowsTheGameOverDialogAndKeepsThePause();
    void toolbarLettersWorkAloneAndWithAlt_data();
    void toolbarLettersWorkAloneAndWithAlt();
    void everyWayOfQuittingClosesTheWindow_data();
    void everyWayOfQuittingClosesTheWindow();
    void dialogCommandsLeaveTheGameRunning_data();
    void dialogCommandsLeaveTheGameRunning();
    void tableContextMenuClearsAndReloadsTheList();
    void tableShowsTheDefaultListAfterStartUp();
    void backgroundOptionShowsThePictureOrThePanelFace();
};

void MainWindowTest::windowHasItsFixedFrameAndStartsCentred() {
    Fixture f;
    MainWindow& w = *f.form;
    QCOMPARE(w.windowTitle(), QStringLiteral("Kerbona"));
    QCOMPARE(w.centralWidget()->size(), QSize(684, 410));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    // The 410 pixels are the central widget's alone; the menu bar's height depends on font and
    // style, so it is asked for and not written down.
    QCOMPARE(w.size(), QSize(684, 410 + w.menuBar()->height()));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    const QPoint screenCentre = w.screen()->availableGeometry().center();
    QVERIFY2((w.frameGeometry().center() - screenCentre).manhattanLength() <= 2,
             "the window opens in the middle of the screen");

    // In milliseconds: the clock ticks once a second, the check ten times and the blink twice.
    QVERIFY(w.clockTimer->interval() == 1000 && w.checkTimer->interval() == 100 &&
            w.blinkTimer->interval() == 500);
}

void MainWindowTest::squareClicksAreJudgedByTheGame_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("caption");
    // Whether the knight's square (5, 5) stays pressed. It does when the move is refused and comes
    // up when the knight leaves.
    QTest::addColumn<bool>("knightStillDown");
    QTest::addColumn<QString>("score");

    // The computer opened on (5, 5); a knight's move scores 1 + 2 + 11 - 10.
    QTest::newRow("a knight's move is accepted") << 7 << 6 << "2" << false << "4";
    QTest::newRow("a square out of reach is refused") << 5 << 6 << "" << true << "0";
    // The square keeps the number 1 from the opening, while the refused square above stays blank.
    QTest::newRow("the knight's own square is refused") << 5 << 5 << "1" << true << "0";
}

void MainWindowTest::squareClicksAreJudgedByTheGame() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, caption);
    QFETCH(bool, knightStillDown);
    QFETCH(QString, score);

    Fixture f;
    QVERIFY(f.square(5, 5)->isLatched());
    // The opening alone does not start the clock; the check at the end then proves that the click
    // did.
    QVERIFY(!f.form->clockTimer->isEnabled());

    f.click(row, col);

    QCOMPARE(f.square(row, col)->text(), caption);
    QCOMPARE(f.square(5, 5)->isLatched(), knightStillDown);
    // The clicked square is down in two cases. Accepted: knightStillDown is false and it is not
    // (5, 5), so false == false gives true. The knight's own square: true == true gives true. The
    // square out of reach gives true == false, so it must be up.
    QCOMPARE(f.square(row, col)->isLatched(), knightStillDown == (row == 5 && col == 5));
    QCOMPARE(f.form->scoreLabel->text(), score);
    QVERIFY2(f.form->clockTimer->isEnabled(), "every click starts the clock");
}

void MainWindowTest::onlyACompletedLeftClickOverTheSameSquareCounts() {
    Fixture f;
    SquareButton* target = f.square(7, 6);

    QTest::mouseClick(target, Qt::RightButton);
    QTest::mouseClick(target, Qt::MiddleButton);
    QTest::mousePress(target, Qt::LeftButton);
    // The position is relative to the square, so this lies outside it, up and to the left.
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(-30, -30));  // released elsewhere

    // Checked together for all three attempts: no number, no moved knight and no started clock, as
    // even a refused click would start it.
    QCOMPARE(target->text(), QString());
    QVERIFY(f.square(5, 5)->isLatched());
    QVERIFY(!f.form->clockTimer->isEnabled());

    // The counter-check: the same square does take a proper click, so the silence before was not
    // due to the square.
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(target->text(), QStringLiteral("2"));
}

void MainWindowTest::aHiddenSquareLeavesThePanelUnderTheMouse() {
    Fixture f;
    // Squares are 40 pixels wide and numbered from 1, so the seventh starts at 6 * 40 = 240 and
    // has its middle at 260, in both directions.
    const QPoint middleOf77(6 * 40 + 20, 6 * 40 + 20);
    QCOMPARE(f.form->boardPanel->childAt(middleOf77), f.square(7, 7));

    f.form->pauseAction->trigger();  // a pause hides every square
    QCOMPARE(f.visibleSquares(), 0);
    // childAt() passes over hidden children, as the delivery of a mouse click does, so it names
    // the widget a click there would reach. No child at all is fine too: casting null gives null.
    QWidget* under = f.form->boardPanel->childAt(middleOf77);
    QVERIFY2(!qobject_cast<SquareButton*>(under), "a hidden square takes no clicks");
}

void MainWindowTest::aClickRepaintsOnlyTheSquaresThatChanged() {
    Fixture f;
    // The opening's hints go on the board now, not at a check tick while we watch.
    f.form->checkTimer->fire();

    std::set<SquareButton*> painted;
    // Sits in front of the squares and notes which of them get a paint event. It is declared after
    // the set it writes to, so it is destroyed first and no late paint can reach a dead set.
    struct Spy : QObject {
        std::set<SquareButton*>* painted;
        bool eventFilter(QObject* o, QEvent* e) override {
            // The cast needs no check, because the filter is installed on squares only.
            if (e->type() == QEvent::Paint)
                painted->insert(static_cast<SquareButton*>(o));
            // False lets the event go on to the square, which still has to paint itself.
            return false;
        }
    } spy;
    spy.painted = &painted;
    for (const auto& row : f.form->squareButtons)
        for (SquareButton* s : row)
            s->installEventFilter(&spy);
    // Let the board's first paint pass, however slow the build: watch until nothing paints.
    for (int i = 0; i < 100; ++i) {
        painted.clear();
        QTest::qWait(50);
        if (painted.empty())
            break;
    }
    QVERIFY2(painted.empty(), "the board settles before the click");

    f.click(1, 10);  // refused: the clicked square and the knight's change, nothing else
    // Repaints are queued and not done within the click, so the event loop has to run before the
    // set is read.
    QTest::qWait(20);

    // An empty set would pass the loop below without testing anything; the refused click must
    // repaint something.
    QVERIFY(!painted.empty());
    for (SquareButton* s : painted) {
        QVERIFY2((s->row() == 1 && s->col() == 10) || (s->row() == 5 && s->col() == 5),
                 qPrintable(QStringLiteral("square %1,%2 repainted").arg(s->row()).arg(s->col())));
    }
}

void MainWindowTest::ticksDriveTheClockAndTheScore() {
    Fixture f;
    f.click(7, 6);  // score 4, the clock starts
    QCOMPARE(f.visibleSquares(), 100);

    // fire() delivers a tick at once, without waiting for the second to pass.
    for (int i = 0; i < 3; ++i)
        f.form->clockTimer->fire();
    QCOMPARE(f.form->clockLabel->text(), QStringLiteral("00:03"));
    // A tick costs one point: 4 - 3 = 1.
    QCOMPARE(f.form->scoreLabel->text(), QStringLiteral("1"));

    for (int i = 0; i < 7; ++i)
        f.form->clockTimer->fire();  // 0:10 removes one square
    QCOMPARE(f.form->clockLabel->text(), QStringLiteral("00:10"));
    // After ten ticks 4 - 10 would be -6, but the score stops at 0.
    QCOMPARE(f.form->scoreLabel->text(), QStringLiteral("0"));
    QCOMPARE(f.visibleSquares(), 99);

    // 10 + 50 = 60 ticks in all, which carries over into the minutes.
    for (int i = 0; i < 50; ++i)
        f.form->clockTimer->fire();
    QCOMPARE(f.form->clockLabel->text(), QStringLiteral("01:00"));

    // The check marks the squares the knight on (7, 6) can reach, in white.
    f.form->checkTimer->fire();
    // The square the knight has left keeps its number.
    QCOMPARE(f.square(5, 5)->text(), QStringLiteral("1"));
    // (9, 7) is two rows and one column from the knight on (7, 6). Its hint is 3, the number the
    // next move would get after the opening's 1 and the click's 2.
    QCOMPARE(f.square(9, 7)->captionColour(), QColor(Qt::white));
    QCOMPARE(f.square(9, 7)->text(), QStringLiteral("3"));
}

void MainWindowTest::ticksBeforeTheFirstGameChangeNothing() {
    test::WorkingDirectory cwd;
    app::Session session;
    ScriptedRandom random;
    // Built by hand because the fixture would already have started a game. The window is declared
    // last, so it is destroyed before the session and the random source it was given.
    MainWindow form(session.inForce(), session, session.hitList(), random);
    session.reload();
    QVERIFY2(form.clockTimer->isEnabled(), "the clock is created running");

    // The clock is running, so these ticks do arrive; it is the missing game that keeps both
    // labels at zero.
    form.clockTimer->fire();
    form.clockTimer->fire();
    QCOMPARE(form.clockLabel->text(), QStringLiteral("00:00"));
    QCOMPARE(form.scoreLabel->text(), QStringLiteral("0"));

    // From here on the usual rule holds: the clock stands until the first click.
    form.newGame();
    QVERIFY2(!form.clockTimer->isEnabled(), "the first game stops the clock");
}

void MainWindowTest::aRunningTimerKeepsItsPeriodWhenSwitchedOnAgain() {
    int ticks = 0;
    ui::GameTimer timer(1000, false, [&] { ++ticks; });
    // A timer that is not running reports -1, so this one was created switched off.
    QCOMPARE(timer.remainingTime(), -1);

    timer.setEnabled(true);
    QTest::qWait(40);
    const int left = timer.remainingTime();
    // After 40 ms about 960 remain; 965 leaves 5 ms for the timer's coarseness.
    QVERIFY(left > 0 && left <= 965);
    timer.setEnabled(true);  // QTimer::start would begin a fresh second here
    // A restart would have put this back to about 1000, above the value read before. In play,
    // switching on an already running clock must not stretch the current second.
    QVERIFY(timer.remainingTime() <= left);

    timer.setEnabled(false);
    QVERIFY(!timer.isEnabled());
    // A tick by hand goes through the same switch as a real one, so the tests that call fire() on
    // the window's timers depend on these being enabled.
    timer.fire();
    QCOMPARE(ticks, 0);  // a stopped timer delivers nothing
    timer.setEnabled(true);
    QVERIFY2(timer.remainingTime() > 900, "switched on again after a stop: a full period");
    timer.fire();
    // Only the last fire() counted, and the short wait was far below the period, so no real tick
    // came in between.
    QCOMPARE(ticks, 1);
}

void MainWindowTest::menuNewGameKeepsThePauseButToolbarNewGameEndsIt() {
    Fixture f;
    f.click(7, 6);
    f.key(Qt::Key_F3);
    QVERIFY(f.paused());
    QCOMPARE(f.visibleSquares(), 0);

    // The next opening, row first and then column. It has to be in place before F2, which draws
    // from it at once.
    f.random.script = {2, 3};
    f.key(Qt::Key_F2);
    QCOMPARE(f.visibleSquares(), 100);  // the fresh board is on view and can be played
    QVERIFY(f.square(2, 3)->isLatched());
    // The move of the old game is gone, so this is a new board and not the old one uncovered.
    QCOMPARE(f.square(7, 6)->text(), QString());
    // The pause outlives the new game although the squares show: flag, button, label and blink all
    // still say paused.
    QVERIFY(f.paused());
    // While paused the button offers to resume, and with the caption its mnemonic changes from Z
    // to F.
    QCOMPARE(f.form->pauseButton->text(), QStringLiteral("&Folytatás"));
    QVERIFY(!f.form->pauseLabel->isHidden());
    QVERIFY(f.form->blinkTimer->isEnabled());

    // The toolbar's button, unlike F2, must undo all the signs of the pause, which are checked one
    // by one.
    f.form->newGameButton->click();
    QVERIFY(!f.paused());
    QCOMPARE(f.form->pauseButton->text(), QStringLiteral("S&zünet"));
    QVERIFY(f.form->pauseLabel->isHidden());
    QVERIFY(!f.form->blinkTimer->isEnabled());
    QVERIFY(!f.form->clockLabel->isHidden());
    QCOMPARE(f.visibleSquares(), 100);
}

void MainWindowTest::thePauseMenuItemFlipsTheFlagOnceWhenTriggered() {
    Fixture f;
    // Called on the spot, so checkable holds the texts of all the checkable items in the three
    // menus, and a second one would show up in the comparison.
    const auto checkable = [&] {
        QStringList names;
        for (QMenu* menu : {f.form->gameMenu, f.form->settingsMenu, f.form->helpMenu})
            for (QAction* a : menu->actions())
                if (a->isCheckable())
                    names << a->text();
        return names;
    }();
    QCOMPARE(checkable, QStringList{QStringLiteral("&Szünet / indítás")});

    // A checkable action flips its own check mark when triggered, before its handler runs. A
    // handler that flipped the flag again would cancel the pause, and the first check below would
    // fail.
    f.form->pauseAction->trigger();
    QVERIFY(f.paused());
    QVERIFY(!f.form->pauseLabel->isHidden());
    QCOMPARE(f.visibleSquares(), 0);

    f.form->pauseAction->trigger();
    QVERIFY(!f.paused());
    QVERIFY(f.form->pauseLabel->isHidden());
    QCOMPARE(f.visibleSquares(), 100);
}

void MainWindowTest::endOfGameWhilePausedShowsTheGameOverDialogAndKeepsThePause() {
    Fixture f;
    ui::GameOverDialog dialog(f.form.get());
    dialog.ensureBuilt();
    // Names only the one dialog this test needs; the others keep their defaults.
    f.form->setDialogs({.gameOver = &dialog});
    f.key(Qt::Key_F3);
    QVERIFY(f.paused());

    QString shownScore;
    bool blinking = false;
    // Set up before the key press, which does not return while the dialog is open. The values are
    // kept in variables and checked once it is closed.
    test::whenShown(dialog, [&] {
        shownScore = dialog.scoreShadowLabel->text();
        blinking = f.form->blinkTimer->isEnabled() && !f.form->clockTimer->isEnabled();
        dialog.accept();
    });
    // Read when the next game is set up after the dialog closes, so it must be ready before F10.
    f.random.script = {9, 9};
    f.key(Qt::Key_F10);
    // The dialog is a local declared after the fixture and so destroyed before the window; the
    // window has to let go of it first.
    f.form->setDialogs({});

    // The player made no move, so there are no points to show.
    QCOMPARE(shownScore, QStringLiteral("0"));
    QVERIFY2(blinking, "only the blink runs while the dialog is open");
    QVERIFY(f.paused());
    QVERIFY(f.square(9, 9)->isLatched());  // the next game is set up at once
}

void MainWindowTest::toolbarLettersWorkAloneAndWithAlt_data() {
    QTest::addColumn<bool>("pausedBefore");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("pausedAfter");

    // Letters follow the button's present caption: Z belongs to the running game and F to the
    // paused one. The two rows that expect nothing try the letter of the other state.
    QTest::newRow("Z pauses") << false << int(Qt::Key_Z) << 0 << true;
    QTest::newRow("Alt+Z pauses") << false << int(Qt::Key_Z) << int(Qt::AltModifier) << true;
    QTest::newRow("F resumes") << true << int(Qt::Key_F) << 0 << false;
    QTest::newRow("Alt+F resumes") << true << int(Qt::Key_F) << int(Qt::AltModifier) << false;
    QTest::newRow("F does nothing while running") << false << int(Qt::Key_F) << 0 << false;
    QTest::newRow("Z does nothing while paused") << true << int(Qt::Key_Z) << 0 << true;
    // The new game button has its letter in both states, and using it ends the pause just as
    // clicking the button does.
    QTest::newRow("Ú ends a pause for a new game") << true << int(Qt::Key_Uacute) << 0 << false;
}

void MainWindowTest::toolbarLettersWorkAloneAndWithAlt() {
    QFETCH(bool, pausedBefore);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, pausedAfter);

    Fixture f;
    // Through the button and not F3, so the caption, and with it the active letter, is the one a
    // user would have.
    if (pausedBefore)
        f.form->pauseButton->click();
    QCOMPARE(f.paused(), pausedBefore);

    f.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(f.paused(), pausedAfter);  // Alt and the letter clicks after a short delay
    QCOMPARE(f.form->pauseButton->text(),
             pausedAfter ? QStringLiteral("&Folytatás") : QStringLiteral("S&zünet"));
}

void MainWindowTest::everyWayOfQuittingClosesTheWindow_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("K typed alone") << int(Qt::Key_K) << 0;
    QTest::newRow("Alt+K") << int(Qt::Key_K) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier);
    // Key 0 stands for no key: the test then clicks the button instead.
    QTest::newRow("the toolbar button") << 0 << 0;
}

void MainWindowTest::everyWayOfQuittingClosesTheWindow() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fixture f;
    // Quitting is tried with a game under way and the clock running.
    f.click(7, 6);
    if (key)
        f.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    else
        f.form->quitButton->click();
    // Alt with a letter acts after a short delay, so the window may close only after the key call
    // has returned.
    QTRY_VERIFY(!f.form->isVisible());
}

void MainWindowTest::dialogCommandsLeaveTheGameRunning_data() {
    QTest::addColumn<bool>("pausedBefore");
    QTest::addColumn<QString>("command");
    // Four commands in two states make eight rows; the state goes into the row's name to keep the
    // names distinct.
    for (bool paused : {false, true}) {
        const char* when = paused ? "while paused" : "while running";
        QTest::addRow("F9 %s", when) << paused << "F9";
        QTest::addRow("toolbar settings %s", when) << paused << "settings";
        QTest::addRow("About %s", when) << paused << "about";
        QTest::addRow("clearing the list %s", when) << paused << "clear";
    }
}

void MainWindowTest::dialogCommandsLeaveTheGameRunning() {
    QFETCH(bool, pausedBefore);
    QFETCH(QString, command);
    // Without a dialog the command returns at once and only its effect on the pause and the clock
    // is left to see.
    Fixture f;  // no dialogs exist, so none opens
    if (pausedBefore)
        f.key(Qt::Key_F3);

    if (command == QLatin1String("F9"))
        f.key(Qt::Key_F9);
    else if (command == QLatin1String("settings"))
        f.form->settingsButton->click();
    else if (command == QLatin1String("about"))
        f.form->aboutAction->trigger();
    else
        f.form->clearListAction->trigger();

    // Holds from both starting states: a command given while paused ends the pause as well.
    QVERIFY(!f.paused());
    QCOMPARE(f.visibleSquares(), 100);
    // No square was clicked here, so the clock stood still before the command even in the rows
    // that start unpaused.
    QVERIFY2(f.form->clockTimer->isEnabled(), "the end of the pause starts the clock");
}

void MainWindowTest::tableContextMenuClearsAndReloadsTheList() {
    Fixture f;
    // Only in memory: the reload must bring back the file's list.
    f.session.hitList()[0].score = 4321;
    // Puts the changed score into the table, so that the 1000 checked at the end must come from
    // the reload.
    f.form->showBestResults();
    QCOMPARE(f.form->bestResultsGrid->item(1, 2)->text(), QStringLiteral("4321"));
    // The file holds the default list, for the reload to bring back.
    data::writeBestResults(data::kHitListFileName, data::defaultBestResults());

    QStringList items;
    bool popped = false;
    // Queued ahead, because the menu runs its own event loop and sendEvent() below does not return
    // until it closes.
    QTimer::singleShot(0, this, [&] {
        QMenu* menu = f.form->bestResultsMenu;
        // Waits up to two seconds for the menu to be the active popup; keys sent earlier might not
        // reach it.
        popped = QTest::qWaitFor([&] { return QApplication::activePopupWidget() == menu; }, 2000);
        for (QAction* a : menu->actions())
            items << a->text();
        if (!popped) {
            // If the menu is not the active popup, it is closed without choosing anything, and
            // popped stays false for the check below.
            menu->close();
            return;
        }
        // Down moves to the first item, which the check on the texts shows to be the only one, and
        // Return chooses it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QWidget* viewport = f.form->bestResultsGrid->viewport();
    // The event wants the same point twice, in the viewport's coordinates and in the screen's. It
    // goes to the viewport because that is the widget under the mouse in a table.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 30),
                            viewport->mapToGlobal(QPoint(30, 30)));
    QApplication::sendEvent(viewport, &event);

    QVERIFY2(popped, "a right click on the table opens its menu");
    QCOMPARE(items, QStringList{QStringLiteral("Lista törlése...")});
    // The score of the first place in the default list, so the 4321 held in memory was replaced.
    QCOMPARE(f.form->bestResultsGrid->item(1, 2)->text(), QStringLiteral("1000"));
    QVERIFY(!f.paused());
}

void MainWindowTest::tableShowsTheDefaultListAfterStartUp() {
    Fixture f;
    QTableWidget* grid = f.form->bestResultsGrid;
    // One row of headings and ten places; the headings are ordinary cells in row 0, not a header
    // view, so results start at row 1.
    QCOMPARE(grid->rowCount(), 11);
    QCOMPARE(grid->columnCount(), 5);

    const QStringList headings{QString(), QStringLiteral("Név"), QStringLiteral("Pont"),
                               QStringLiteral("Mód"), QStringLiteral("Idő")};
    for (int c = 0; c < 5; ++c)
        QCOMPARE(grid->item(0, c)->text(), headings[c]);
    // The default scores fall by 100 from place to place: 1100 - 100 * 1 = 1000 for the first,
    // 1100 - 100 * 10 = 100 for the tenth.
    for (int place = 1; place <= 10; ++place) {
        const QStringList row{QString::number(place), QStringLiteral("- - -"),
                              QString::number(1100 - 100 * place), QStringLiteral("1 / 10"),
                              QStringLiteral("00:00")};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(grid->item(place, c)->text(), row[c]);
    }
    // The list is on disk as well by now; a change in the size means that the file's layout has
    // changed.
    QCOMPARE(QFile(QStringLiteral("HISCORE.DAT")).size(), 280);

    // The first result row is selected as a whole; the fixed cells never are.
    QList<int> selectedColumns;
    for (QTableWidgetItem* item : grid->selectedItems()) {
        QCOMPARE(item->row(), 1);
        selectedColumns << item->column();
    }
    // The order of selectedItems() is not something to rely on, so the columns are sorted before
    // they are compared.
    std::sort(selectedColumns.begin(), selectedColumns.end());
    QCOMPARE(selectedColumns, (QList<int>{1, 2, 3, 4}));

    // All eleven rows show without scrolling.
    const QRect last = grid->visualRect(grid->model()->index(10, 4));
    QVERIFY(grid->viewport()->rect().contains(last));
    // With both scroll bars off a row outside the view could not be reached at all, which is why
    // the fit above matters.
    QCOMPARE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The table must not take the keyboard focus, so that typed letters stay with the window's
    // commands.
    QCOMPARE(grid->focusPolicy(), Qt::NoFocus);
}

void MainWindowTest::backgroundOptionShowsThePictureOrThePanelFace() {
    Fixture f;
    f.form->pauseAction->trigger();  // every square hidden: the board's background is on view
    // The middle of the first square, which would cover the background if the pause had not hidden
    // it.
    const QPoint inside(20, 20);

    // Only the tint is checked, green at least 41 above red and blue, so the test does not hang on
    // one exact pixel of the picture.
    const QColor picture = pixelAt(f.form->boardPanel, inside);
    QVERIFY2(picture.green() > picture.red() + 40 && picture.green() > picture.blue() + 40,
             "the grass-green picture shows");

    // Changed on the settings object itself: the window has to follow at once, without a reload or
    // a new game.
    f.inForce.setBackgroundOn(false);
    QVERIFY(f.form->boardPicture->isHidden());
    QCOMPARE(pixelAt(f.form->boardPanel, inside),
             f.form->boardPanel->palette().color(QPalette::Button));

    // Switching back on shows the same picture widget again, so the option works both ways within
    // one game.
    f.inForce.setBackgroundOn(true);
    QVERIFY(!f.form->boardPicture->isHidden());
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
