// What a screen reader reads: the squares' names and states, the score and the clock, and the
// names of every control a dialog's keyboard user can reach.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "app/session.h"
#include "core/random.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "mainwindowfixture.h"
#include "scriptedrandom.h"
#include "ui/windows/aboutdialog.h"
#include "ui/windows/clearlistdialog.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/mainwindow.h"
#include "ui/windows/nameentrydialog.h"
#include "ui/windows/screenwarning.h"
#include "ui/windows/settingsdialog.h"

using namespace kerbona;
using ui::MainWindow;
using ui::SquareButton;

namespace {

using test::ScriptedRandom;

// Asks Qt for the object's accessible interface, the same route a screen reader takes, and reads
// the name from it. An object without an interface yields the text "<no interface>" instead of a
// null dereference, so a comparison fails with a readable value.
QString nameOf(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// A shown main window in an empty working directory; the computer opens on E5 (row 5, col 5).
struct Fixture : test::MainWindowFixture {
    // Row first, then column, while the spoken name puts the column's letter first: name(7, 6) is
    // column 6, row 7, so it begins with "F7".
    QString name(int row, int col) const { return nameOf(square(row, col)); }
};

}  // namespace

// Qt Test runs each private slot as a test of its own. All but the one that walks every window
// build a Fixture, so they start from a new board with the knight on E5, and they fire the
// window's timers by hand instead of waiting for them. The names are compared as whole Hungarian
// strings, so a change of wording in the windows has to be made here too.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everySquareSaysItsPlaceAndState();
    void theBoardListsItsSquaresAndReportsTheFocusedOne();
    void aScreenReaderPressesOnlyASquareOnView();
    void theScoreAndTheClockAreAnnouncedAfterATick();
    void everyFocusableControlOfEveryWindowHasAName();
    void theMenuKeysArriveAsKeyPressesBeforeTheirCommandsRun();
    void onlyTheFocusedSquareReportsTheFocus();
    void theBestResultsAreANamedTableWithItsHeadingsAsHeaders();
};

// Puts an event filter on the board panel, which holds the focus, and types the keys of two
// commands. The state after each key proves that the command ran, and the list at the end proves
// that the panel got the key press as well.
void AccessibilityTest::theMenuKeysArriveAsKeyPressesBeforeTheirCommandsRun() {
    // A screen reader hears the keys that reach the windows as key presses; a shortcut taken
    // before that is never heard.
    Fixture f;
    // Declared after the fixture, so it is destroyed first; Qt drops a destroyed filter from the
    // object it watched.
    struct Presses : QObject {
        QList<int> keys;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress)
                keys << static_cast<QKeyEvent*>(event)->key();
            // False passes the event on to the panel; true would swallow the key.
            return false;
        }
    } presses;
    f.form->boardPanel->installEventFilter(&presses);
    test::typeKey(Qt::Key_F3);
    QVERIFY(f.form->pauseChecked());
    test::typeKey(Qt::Key_F3);
    QVERIFY(!f.form->pauseChecked());
    // Set before F2 is typed, because the new game draws its opening square while the key is
    // handled: row 2, column 2 is B2.
    f.random.script = {2, 2};
    test::typeKey(Qt::Key_F2);
    QCOMPARE(f.name(2, 2), QStringLiteral("B2, huszár, 1. lépés"));
    QCOMPARE(presses.keys, (QList<int>{Qt::Key_F3, Qt::Key_F3, Qt::Key_F2}));
}

// Walks the whole accessible tree of the window and collects whatever claims the focus. The panel
// owns the widget focus, yet the list must hold the knight's square alone: a panel that reported
// itself too would make two entries.
void AccessibilityTest::onlyTheFocusedSquareReportsTheFocus() {
    Fixture f;
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.form->boardPanel));
    QList<QObject*> focused;
    // A std::function, since the lambda has to call itself by name; it captures by reference, so
    // it must not outlive this test.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        if (iface->state().focused)
            focused << iface->object();
        for (int i = 0; i < iface->childCount(); ++i) {
            // An interface may return null for a child it counts, and such a child is passed over.
            if (QAccessibleInterface* child = iface->child(i))
                walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(f.form.get()));
    QCOMPARE(focused, QList<QObject*>{f.square(5, 5)});
}

// Row 0 of the grid holds the headings and rows 1 to 10 the places, whose first cell serves as the
// row's header. The descriptions are compared with the cells' own text, so the test does not
// depend on the wording of the headings.
void AccessibilityTest::theBestResultsAreANamedTableWithItsHeadingsAsHeaders() {
    Fixture f;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.form->bestResultsGrid);
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Legjobb eredmények"));
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    for (int c = 0; c < 5; ++c) {
        const QString heading = f.form->bestResultsGrid->item(0, c)->text();
        QCOMPARE(cells->columnDescription(c), heading);
    }
    // Two empty strings would pass the comparison above, so one heading is checked to have text.
    QVERIFY(!cells->columnDescription(1).isEmpty());
    for (int r = 1; r < 11; ++r)
        QCOMPARE(cells->rowDescription(r), f.form->bestResultsGrid->item(r, 0)->text());
}

// Follows a few squares through one game: free, in reach, left behind, removed, hidden by the
// pause and shown again. The steps build on each other, so their order matters.
void AccessibilityTest::everySquareSaysItsPlaceAndState() {
    Fixture f;
    QCOMPARE(f.name(5, 5), QStringLiteral("E5, huszár, 1. lépés"));
    QCOMPARE(f.name(1, 1), QStringLiteral("A1, szabad"));
    QCOMPARE(f.name(10, 10), QStringLiteral("J10, szabad"));
    QCOMPARE(f.name(3, 10), QStringLiteral("J3, szabad"));

    // Fired by hand, so the marks are there without a wait. From row 5, column 5 the knight
    // reaches row 7, column 6 (two down, one right) and row 3, column 4 (two up, one left), and
    // both are offered as move 2.
    f.form->checkTimer->fire();  // marks the squares in reach
    QCOMPARE(f.name(7, 6), QStringLiteral("F7, szabad, 2. lehetséges lépés"));
    QCOMPARE(f.name(3, 4), QStringLiteral("D3, szabad, 2. lehetséges lépés"));

    QTest::mouseClick(f.square(7, 6), Qt::LeftButton);
    QCOMPARE(f.name(7, 6), QStringLiteral("F7, huszár, 2. lépés"));
    QCOMPARE(f.name(5, 5), QStringLiteral("E5, 1. lépés"));
    QCOMPARE(f.name(3, 4), QStringLiteral("D3, szabad"));  // the old marks are gone

    // A removal: I2 (row 2, column 9) vanishes at the next second.
    f.random.script = {2, 9};
    // With an interval of 1 the very next tick of the clock removes a square. The script is
    // already set, because the tick draws the square's row and column.
    f.inForce.setRemoveInterval(1);
    f.form->clockTimer->fire();
    QCOMPARE(f.name(2, 9), QStringLiteral("I2, eltűnt"));

    f.form->pauseAction->trigger();
    // The pause hides every state alike: a removed square, the knight's and a free one all say the
    // same, so a reader learns no more than the eye does.
    QCOMPARE(f.name(2, 9), QStringLiteral("I2, rejtve"));
    QCOMPARE(f.name(7, 6), QStringLiteral("F7, rejtve"));
    QCOMPARE(f.name(1, 1), QStringLiteral("A1, rejtve"));

    f.form->pauseAction->trigger();
    QCOMPARE(f.name(2, 9), QStringLiteral("I2, eltűnt"));
    QCOMPARE(f.name(7, 6), QStringLiteral("F7, huszár, 2. lépés"));
    QCOMPARE(f.name(1, 1), QStringLiteral("A1, szabad"));

    // A new game while paused shows the whole board: its squares are described, not hidden.
    f.form->pauseAction->trigger();
    f.random.script = {1, 1};
    f.form->newGameAction->trigger();
    QVERIFY(f.form->pauseChecked());
    QCOMPARE(f.name(1, 1), QStringLiteral("A1, huszár, 1. lépés"));
    // I2 was removed in the old game; the new one has it back as a free square.
    QCOMPARE(f.name(2, 9), QStringLiteral("I2, szabad"));
}

// The panel lists the squares row by row, so a child's index is (row - 1) * 10 + (column - 1): row
// 2, column 3 is 10 + 2 = 12, and row 10, column 10 is 99. The focus is then followed from the
// knight's square to the one below it and into a pause.
void AccessibilityTest::theBoardListsItsSquaresAndReportsTheFocusedOne() {
    Fixture f;
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(f.form->boardPanel);
    QVERIFY(board);
    QCOMPARE(board->text(QAccessible::Name), QStringLiteral("Tábla"));
    QCOMPARE(board->childCount(), 100);
    QCOMPARE(board->child(0)->object(), static_cast<QObject*>(f.square(1, 1)));
    QCOMPARE(board->child(12)->object(), static_cast<QObject*>(f.square(2, 3)));
    QCOMPARE(board->child(99)->object(), static_cast<QObject*>(f.square(10, 10)));
    QCOMPARE(board->indexOfChild(board->child(47)), 47);
    // One past the last index gives null, not a square.
    QVERIFY(!board->child(100));

    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.form->boardPanel));
    QAccessibleInterface* focused = board->focusChild();
    QVERIFY(focused);
    QCOMPARE(focused->object(), static_cast<QObject*>(f.square(5, 5)));  // on the knight
    QVERIFY(focused->state().focused);
    QVERIFY(focused->state().pressed);

    // The arrow moves only the focus, from row 5 to row 6; the square left behind must stop
    // reporting it.
    test::typeKey(Qt::Key_Down);
    QCOMPARE(board->focusChild()->object(), static_cast<QObject*>(f.square(6, 5)));
    QVERIFY(board->focusChild()->state().focused);
    QVERIFY(!QAccessible::queryAccessibleInterface(f.square(5, 5))->state().focused);

    // A hidden square is still a place the keyboard reaches, so it is not reported invisible.
    f.form->pauseAction->trigger();
    QVERIFY(f.square(6, 5)->isHidden());
    QVERIFY(!board->focusChild()->state().invisible);
    QCOMPARE(board->focusChild()->text(QAccessible::Name), QStringLiteral("E6, rejtve"));
}

// The press action has to make the same move as a click while the square is in view, and do
// nothing once it is hidden.
void AccessibilityTest::aScreenReaderPressesOnlyASquareOnView() {
    Fixture f;
    QAccessibleActionInterface* press =
        QAccessible::queryAccessibleInterface(f.square(7, 6))->actionInterface();
    QVERIFY(press);
    QCOMPARE(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    press->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.square(7, 6)->text(), QStringLiteral("2"));  // the same move as a click

    f.form->pauseAction->trigger();  // every square hidden
    QAccessibleActionInterface* hidden =
        QAccessible::queryAccessibleInterface(f.square(9, 7))->actionInterface();
    // From F7, row 9, column 7 is a proper knight's move (two down, one right), so a refusal here
    // comes from the pause and not from the rules of the game.
    QVERIFY(hidden->actionNames().isEmpty());
    hidden->doAction(QAccessibleActionInterface::pressAction());
    // Still 2, the move made before the pause.
    QCOMPARE(int(f.form->game().moveNumber()), 2);
}

// The labels' accessible names must follow the figures: the move scores 4, and one tick of the
// clock takes a point away, 4 - 1 = 3, and shows one second.
void AccessibilityTest::theScoreAndTheClockAreAnnouncedAfterATick() {
    Fixture f;
    QCOMPARE(nameOf(f.form->scoreLabel), QStringLiteral("Pontszám: 0"));
    QCOMPARE(nameOf(f.form->clockLabel), QStringLiteral("Idő: 00:00"));

    QTest::mouseClick(f.square(7, 6), Qt::LeftButton);  // scores 4 and starts the clock
    QCOMPARE(nameOf(f.form->scoreLabel), QStringLiteral("Pontszám: 4"));
    f.form->clockTimer->fire();
    QCOMPARE(nameOf(f.form->scoreLabel), QStringLiteral("Pontszám: 3"));
    QCOMPARE(nameOf(f.form->clockLabel), QStringLiteral("Idő: 00:01"));
}

void AccessibilityTest::everyFocusableControlOfEveryWindowHasAName() {
    // Declared first so that it is destroyed last, after the session and the windows that work in
    // it.
    test::WorkingDirectory cwd;
    app::Session session;
    data::SettingsInForce& inForce = session.inForce();
    ScriptedRandom random;
    MainWindow form(inForce, session, session.hitList(), random);
    session.reload();
    // The dialogs are children of the main window but live on the stack. Being declared after it,
    // they are destroyed before it; the other way round, the window would delete them as its
    // children.
    ui::SettingsDialog options(inForce, {}, &form);
    options.ensureBuilt();
    ui::NameEntryDialog listInput(&form);
    listInput.ensureBuilt();
    listInput.fill(1, QString(), QStringLiteral("1500 ponttal feljutott a legjobbak listájára!"));
    ui::AboutDialog about(&form);
    about.ensureBuilt();
    ui::GameOverDialog gameOver(&form);
    gameOver.ensureBuilt();
    ui::ClearListDialog delHisco({}, &form);
    delHisco.ensureBuilt();
    ui::ScreenWarning screenErr(&form);
    screenErr.ensureBuilt();

    const std::vector<QWidget*> windows{&form,     &options,  &listInput, &about,
                                        &gameOver, &delHisco, &screenErr};
    int focusable = 0;
    for (QWidget* window : windows) {
        // Started afresh for each window, so two dialogs may both have a button of the same name.
        QStringList names;  // a reader tells the controls of one window apart by their names
        // The search goes down through all descendants, so for the main window it also finds what
        // is in the dialogs; the next check sorts those out.
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window)
                continue;  // a dialog is a child of the main window, not a part of it
            // The text box inside a number box hands its focus to the box, which is named.
            if (w->focusPolicy() == Qt::NoFocus || w->focusProxy())
                continue;
            ++focusable;
            // Trimmed, so a name made of spaces counts as none.
            const QString name = nameOf(w).trimmed();
            const QString where =
                QStringLiteral("%1 in %2")
                    .arg(QString::fromLatin1(w->metaObject()->className()), window->windowTitle());
            QVERIFY2(!name.isEmpty(), qPrintable(where + QStringLiteral(" has no name")));
            // Qt falls back on a group's caption, which leaves two boxes in one group alike.
            QVERIFY2(!names.contains(name),
                     qPrintable(where + QStringLiteral(" shares its name: ") + name));
            names << name;
        }
        // A label that shows a picture takes no focus, so the loop above does not cover it. In the
        // dialogs it needs both a name and a description.
        for (auto* label : window->findChildren<QLabel*>()) {
            if (label->window() != window || label->pixmap().isNull())
                continue;
            QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(label);
            if (window == &form)
                continue;  // the main window's pictures are decoration
            QVERIFY2(
                !picture->text(QAccessible::Description).isEmpty() &&
                    !picture->text(QAccessible::Name).isEmpty(),
                qPrintable(
                    QStringLiteral("a picture in %1 is not described").arg(window->windowTitle())));
        }
    }
    // Guards against a pass over nothing: if the search found no controls, the checks in the loop
    // would never run.
    QVERIFY2(focusable >= 15, "the dialogs' buttons, boxes and the track bar were all seen");
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
