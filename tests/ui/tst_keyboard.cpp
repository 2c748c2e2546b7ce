// Playing with the keyboard alone: the arrow keys move the focus frame, Space or Enter clicks.
#include <memory>
#include <utility>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "core/board.h"
#include "core/random.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "mainwindowfixture.h"
#include "scriptedrandom.h"
#include "soundlog.h"
#include "ui/sound/sound.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/mainwindow.h"
#include "ui/windows/nameentrydialog.h"

using namespace kerbona;
using ui::MainWindow;
using ui::SquareButton;

namespace {

// Closes whichever end-of-game dialog opens with Enter, as a player would, and notes what it
// showed and the score the game held at that moment.
struct EndOfGameCloser {
    MainWindow* form = nullptr;
    ui::GameOverDialog* gameOver = nullptr;
    ui::NameEntryDialog* nameEntry = nullptr;
    QDialog* seen = nullptr;
    QString shownScore;
    std::int32_t gameScore = -1;
    bool closedByEnter = false;

    void arm() {
        QTimer::singleShot(0, &context_, [this] { poll(); });
    }

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(5, &context_, [this] { poll(); });
            return;
        }
        seen = dialog;
        gameScore = form->game().score();
        if (dialog == gameOver)
            shownScore = gameOver->scoreShadowLabel->text();
        else if (dialog == nameEntry)
            shownScore = nameEntry->messageLabel->text().section(QLatin1Char(' '), 0, 0);
        (void)QTest::qWaitForWindowActive(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
        closedByEnter = !dialog->isVisible();
        if (!closedByEnter)
            dialog->done(-1);  // the test fails on closedByEnter rather than hang
    }

    QObject context_;
};

// A shown, active main window with its end-of-game dialogs, in an empty working directory.
// The computer opens on (5, 5) unless the player is to open.
struct Fixture : test::MainWindowFixture {
    explicit Fixture(int startMode = 1) : MainWindowFixture(startMode, true) {}

    ui::BoardPanel* board() const { return form->boardPanel; }
    std::pair<int, int> focus() const { return {board()->focusRow(), board()->focusCol()}; }
    // Typed where the focus is, as the player types.
    void key(Qt::Key key, int times = 1) const {
        for (int i = 0; i < times; ++i)
            test::typeKey(key);
    }
    void steerTo(int row, int col) const {
        const auto [r, c] = focus();
        key(row > r ? Qt::Key_Down : Qt::Key_Up, std::abs(row - r));
        key(col > c ? Qt::Key_Right : Qt::Key_Left, std::abs(col - c));
    }
    // The first square in reading order that the game marks as a possible move.
    std::pair<int, int> firstHint() const {
        for (int r = 1; r <= core::Board::kSize; ++r)
            for (int c = 1; c <= core::Board::kSize; ++c)
                if (square(r, c)->captionColour() == Qt::white && !square(r, c)->text().isEmpty())
                    return {r, c};
        return {0, 0};
    }
    QColor pixelOnBoard(QPoint pos) const {
        return board()->grab().toImage().pixelColor(pos * board()->devicePixelRatioF());
    }
};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void theBoardHasTheFocusAndItStartsOnTheComputersKnight();
    void aWholeGameIsPlayedWithArrowsAndSpaceToTheEndOfGameDialog();
    void spaceAndBothEnterKeysClickTheFocusedSquare_data();
    void spaceAndBothEnterKeysClickTheFocusedSquare();
    void aRefusedKeyClickIsAnsweredLikeARefusedMouseClick();
    void aHiddenSquareDoesNotReactToTheKeys_data();
    void aHiddenSquareDoesNotReactToTheKeys();
    void arrowKeysStopAtTheEdges_data();
    void arrowKeysStopAtTheEdges();
    void typedToolbarLettersStillWorkWhileTheBoardHasTheFocus();
    void theFrameFollowsTheKnightAfterAMouseMoveToo();
    void theFrameShowsForTheKeyboardOnlyAndOverHiddenPlaces();
};

void KeyboardTest::theBoardHasTheFocusAndItStartsOnTheComputersKnight() {
    Fixture f;
    // The board is the window's only focus stop, so it has the focus from the start.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.board()));
    QCOMPARE(f.focus(), std::make_pair(5, 5));

    Fixture playerOpens(0);
    QCOMPARE(playerOpens.focus(), std::make_pair(1, 1));
}

void KeyboardTest::aWholeGameIsPlayedWithArrowsAndSpaceToTheEndOfGameDialog() {
    Fixture f(0);  // the player opens
    auto& game = f.form->game();
    EndOfGameCloser closer;
    closer.form = f.form.get();
    closer.gameOver = f.gameOver.get();
    closer.nameEntry = f.listInput.get();
    closer.arm();

    f.steerTo(3, 4);
    f.key(Qt::Key_Space);
    QCOMPARE(int(game.moveNumber()), 1);
    QCOMPARE(f.square(3, 4)->text(), QStringLiteral("1"));
    QVERIFY(f.square(3, 4)->isLatched());

    // From here on, always the first marked square, until the knight has nowhere to go.
    int moves = 1;
    while (!closer.seen) {
        f.form->checkTimer->fire();  // the check marks the squares in reach, or ends the game
        if (closer.seen)
            break;
        const auto [row, col] = f.firstHint();
        QVERIFY2(row != 0, "a game that goes on marks where the knight may go");
        f.steerTo(row, col);
        QCOMPARE(f.focus(), std::make_pair(row, col));
        f.key(Qt::Key_Space);
        ++moves;
        QCOMPARE(int(game.moveNumber()), moves);
        QCOMPARE(f.square(row, col)->text(), QString::number(moves));
        QVERIFY(f.square(row, col)->isLatched());
        QCOMPARE(f.focus(), std::make_pair(row, col));  // the frame stays with the knight
        QVERIFY(moves < 100);
    }

    QVERIFY2(moves > 2, "the tour took some steps before it ended");
    QVERIFY(closer.seen == f.gameOver.get() || closer.seen == f.listInput.get());
    QCOMPARE(closer.shownScore, QString::number(closer.gameScore));
    QVERIFY(closer.closedByEnter);
    // The next game is on the board at once, opened by nobody yet.
    QCOMPARE(int(game.moveNumber()), 0);
    QCOMPARE(f.square(3, 4)->text(), QString());
    // Back in the main window (the offscreen platform leaves activating it to us, as a window
    // manager would), the keys play the next game.
    f.form->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(f.form.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.board()));
    f.key(Qt::Key_Space);
    QCOMPARE(int(game.moveNumber()), 1);
}

void KeyboardTest::spaceAndBothEnterKeysClickTheFocusedSquare_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void KeyboardTest::spaceAndBothEnterKeysClickTheFocusedSquare() {
    QFETCH(int, key);
    Fixture f;  // the knight stands on (5, 5)
    f.steerTo(7, 6);
    QCOMPARE(f.square(7, 6)->text(), QString());

    const int started = test::soundLog().started;
    f.key(Qt::Key(key));
    QCOMPARE(f.square(7, 6)->text(), QStringLiteral("2"));
    QVERIFY(f.square(7, 6)->isLatched());
    QVERIFY(!f.square(5, 5)->isLatched());
    QCOMPARE(f.form->scoreLabel->text(), QStringLiteral("4"));  // 1 + 2 + 11 - 10
    QVERIFY2(f.form->clockTimer->isEnabled(), "the clock starts as with a mouse click");
    QCOMPARE(test::soundLog().started, started + 1);
    QCOMPARE(test::soundLog().lastStarted, QStringLiteral("STEP"));

    // A held key repeats, a mouse button does not: a repeat clicks nothing.
    f.steerTo(9, 7);
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(f.board(), &repeat);
    QCOMPARE(f.square(9, 7)->text(), QString());
    f.key(Qt::Key(key));
    QCOMPARE(f.square(9, 7)->text(), QStringLiteral("3"));
}

void KeyboardTest::aRefusedKeyClickIsAnsweredLikeARefusedMouseClick() {
    Fixture f;
    f.steerTo(5, 6);  // beside the knight: out of a knight's reach
    f.key(Qt::Key_Space);
    QCOMPARE(f.square(5, 6)->text(), QString());
    QVERIFY(!f.square(5, 6)->isLatched());
    QVERIFY(f.square(5, 5)->isLatched());
    QCOMPARE(test::soundLog().lastStarted, QStringLiteral("BAD"));
    QCOMPARE(f.focus(), std::make_pair(5, 6));  // the frame stays where the player put it
}

void KeyboardTest::aHiddenSquareDoesNotReactToTheKeys_data() {
    QTest::addColumn<bool>("paused");
    QTest::newRow("a removed square") << false;
    QTest::newRow("every square in a pause") << true;
}

void KeyboardTest::aHiddenSquareDoesNotReactToTheKeys() {
    QFETCH(bool, paused);
    Fixture f;
    if (paused) {
        f.form->pauseAction->trigger();
    } else {
        // (3, 4) is a knight's move from (5, 5): on view, Space there would move the knight.
        f.random.script = {3, 4};
        f.inForce.setRemoveInterval(1);
        f.form->clockTimer->setEnabled(true);
        f.form->clockTimer->fire();
    }
    QVERIFY(f.square(3, 4)->isHidden());

    f.steerTo(3, 4);
    const int started = test::soundLog().started;
    f.key(Qt::Key_Space);
    f.key(Qt::Key_Return);
    QCOMPARE(int(f.form->game().moveNumber()), 1);
    QCOMPARE(test::soundLog().started, started);  // not even the sound of a refused click
    QCOMPARE(f.square(3, 4)->text(), QString());
    QCOMPARE(f.form->game().squares().at(5, 5).down, true);
}

void KeyboardTest::arrowKeysStopAtTheEdges_data() {
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startCol");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::newRow("left at the left edge") << 4 << 1 << int(Qt::Key_Left) << 1 << 4 << 1;
    QTest::newRow("up at the top") << 1 << 7 << int(Qt::Key_Up) << 3 << 1 << 7;
    QTest::newRow("right to the edge and on") << 2 << 8 << int(Qt::Key_Right) << 5 << 2 << 10;
    QTest::newRow("down to the bottom and on") << 9 << 3 << int(Qt::Key_Down) << 4 << 10 << 3;
    QTest::newRow("right in the bottom corner") << 10 << 10 << int(Qt::Key_Right) << 1 << 10 << 10;
    QTest::newRow("one step left") << 6 << 6 << int(Qt::Key_Left) << 1 << 6 << 5;
    QTest::newRow("one step up") << 6 << 6 << int(Qt::Key_Up) << 1 << 5 << 6;
}

void KeyboardTest::arrowKeysStopAtTheEdges() {
    QFETCH(int, startRow);
    QFETCH(int, startCol);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, row);
    QFETCH(int, col);
    Fixture f;
    f.steerTo(startRow, startCol);
    QCOMPARE(f.focus(), std::make_pair(startRow, startCol));
    f.key(Qt::Key(key), presses);
    QCOMPARE(f.focus(), std::make_pair(row, col));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.board()));
    QCOMPARE(int(f.form->game().moveNumber()), 1);  // moving the frame clicks nothing
}

void KeyboardTest::typedToolbarLettersStillWorkWhileTheBoardHasTheFocus() {
    Fixture f;
    f.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.board()));

    f.key(Qt::Key_Z);
    QVERIFY2(f.form->pauseChecked(), "Z pauses");
    QCOMPARE(f.form->pauseButton->text(), QStringLiteral("&Folytatás"));
    f.key(Qt::Key_F);
    QVERIFY2(!f.form->pauseChecked(), "F resumes");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.board()));

    // The function keys too: F3 pauses and resumes.
    f.key(Qt::Key_F3);
    QVERIFY(f.form->pauseChecked());
    f.key(Qt::Key_F3);
    QVERIFY(!f.form->pauseChecked());

    // And the board still plays afterwards.
    f.steerTo(7, 6);
    f.key(Qt::Key_Space);
    QCOMPARE(f.square(7, 6)->text(), QStringLiteral("2"));
}

void KeyboardTest::theFrameFollowsTheKnightAfterAMouseMoveToo() {
    Fixture f;
    f.steerTo(1, 1);
    QTest::mouseClick(f.square(7, 6), Qt::LeftButton);
    QCOMPARE(f.square(7, 6)->text(), QStringLiteral("2"));
    QCOMPARE(f.focus(), std::make_pair(7, 6));

    // Onto a marked square: the number stays the same, only its colour turns black.
    f.form->checkTimer->fire();
    QCOMPARE(f.square(9, 7)->text(), QStringLiteral("3"));
    f.steerTo(1, 1);
    QTest::mouseClick(f.square(9, 7), Qt::LeftButton);
    QCOMPARE(f.focus(), std::make_pair(9, 7));

    // A new game opened by the computer puts the frame on its knight.
    f.random.script = {2, 8};
    f.form->newGameAction->trigger();
    QCOMPARE(f.focus(), std::make_pair(2, 8));
}

void KeyboardTest::theFrameShowsForTheKeyboardOnlyAndOverHiddenPlaces() {
    Fixture f;
    // Drawn at (3, y) of its square: inside the square's bevel, on its plain face.
    auto frameDrawnOn = [&f](int row, int col) {
        const QColor c = f.pixelOnBoard({(col - 1) * 40 + 3, (row - 1) * 40 + 20});
        return c == QColor(Qt::black);
    };
    QVERIFY2(!f.board()->focusFrameShown(), "a mouse player never sees the frame");
    QVERIFY(!frameDrawnOn(5, 5));

    f.key(Qt::Key_Right);
    QVERIFY(f.board()->focusFrameShown());
    QVERIFY(frameDrawnOn(5, 6));
    QVERIFY(!frameDrawnOn(5, 5));

    // In a pause every square is hidden; the frame is drawn over the background instead.
    f.key(Qt::Key_Z);
    QVERIFY(f.square(5, 6)->isHidden());
    f.key(Qt::Key_Up);
    QVERIFY(frameDrawnOn(4, 6));
    f.key(Qt::Key_F);

    // A mouse press on the board hides it; Tab brings it back.
    QTest::mouseClick(f.square(1, 1), Qt::LeftButton);
    QVERIFY(!f.board()->focusFrameShown());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.board()));
    f.key(Qt::Key_Tab);
    QVERIFY(f.board()->focusFrameShown());
    QVERIFY(frameDrawnOn(4, 6));
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
