// The About window, the clear-list confirmation and the small-screen warning, and what all six
// dialogs share: fixed frame, no title-bar buttons, placing, fonts.
#include <QFile>
#include <QScreen>
#include <QtTest>

#include "app/session.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "ui/windows/aboutdialog.h"
#include "ui/windows/clearlistdialog.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/nameentrydialog.h"
#include "ui/windows/screenwarning.h"
#include "ui/windows/settingsdialog.h"

using kerbona::app::Session;
using kerbona::test::execWith;
using kerbona::test::MessageBoxCatcher;
using kerbona::test::typeKey;
using kerbona::test::WorkingDirectory;
using kerbona::ui::AboutDialog;
using kerbona::ui::ClearListDialog;
using kerbona::ui::ScreenWarning;

// Opens the information dialogs for real, sends them keys and clicks, and compares their answers,
// focus, texts and geometry. A modal dialog holds up its caller, so input goes in a lambda that
// execWith, whenShown or a zero timer runs once the event loop turns; what it sees comes out
// through captured locals. Each test builds its own dialogs and calls ensureBuilt() before it
// touches their child widgets. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row.
class InfoDialogs : public QObject {
    Q_OBJECT

private:
    // Creates the file or empties an existing one. QFile closes in its destructor, so the bytes
    // are written out by the time this returns. A failed QVERIFY leaves this helper alone: the
    // calling test is marked as failed but runs on.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void theAboutWindowHoldsItsTexts() {
        AboutDialog about;
        about.ensureBuilt();
        QCOMPARE(about.windowTitle(), QStringLiteral("Kerbona névjegye"));
        QCOMPARE(about.platformLabel->text(), QStringLiteral("Windows 95 / 98"));
        QCOMPARE(about.versionLabel->text(), QStringLiteral("Verzió: 1.31"));
        QVERIFY(!about.makerLabel->text().isEmpty());  // the maker's line, filled at creation
        QVERIFY(!about.rightsLabel->text().isEmpty());
        // The word mark is drawn when the window first shows, not while start-up builds it.
        QVERIFY(about.wordMark->pixmap().isNull());
        // show() returns at once, unlike a modal run, so the picture must be there as soon as it
        // comes back. The check for a null pixmap has to stand before this call.
        about.show();
        QVERIFY(!about.wordMark->pixmap().isNull());
    }

    // Each refused row breaks one condition of the accepted click: Shift missing, the wrong
    // button, Ctrl in place of Shift, or another widget. The rows with Ctrl or Alt added show that
    // Shift has to be among the modifiers, not the sole one.
    void theCreditMessageNeedsTheRightButtonWithShift_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("onWordMark");
        QTest::addColumn<bool>("shown");
        QTest::newRow("right + Shift")
            << int(Qt::RightButton) << int(Qt::ShiftModifier) << true << true;
        QTest::newRow("right + Shift + Ctrl")
            << int(Qt::RightButton) << int(Qt::ShiftModifier | Qt::ControlModifier) << true << true;
        QTest::newRow("right + Shift + Alt")
            << int(Qt::RightButton) << int(Qt::ShiftModifier | Qt::AltModifier) << true << true;
        QTest::newRow("right alone")
            << int(Qt::RightButton) << int(Qt::NoModifier) << true << false;
        QTest::newRow("left + Shift")
            << int(Qt::LeftButton) << int(Qt::ShiftModifier) << true << false;
        QTest::newRow("right + Ctrl")
            << int(Qt::RightButton) << int(Qt::ControlModifier) << true << false;
        QTest::newRow("right + Shift on the icon")
            << int(Qt::RightButton) << int(Qt::ShiftModifier) << false << false;
    }
    void theCreditMessageNeedsTheRightButtonWithShift() {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(bool, onWordMark);
        QFETCH(bool, shown);
        AboutDialog about;
        about.ensureBuilt();
        MessageBoxCatcher box;
        execWith(about, [&] {
            // Armed before the press, because the press itself opens the box and the count is
            // compared as soon as mousePress returns.
            box.arm();
            QWidget* target =
                onWordMark ? static_cast<QWidget*>(about.wordMark) : about.knightPicture;
            // The press alone shows it, before any release.
            QTest::mousePress(target, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                              QPoint(20, 20));
            // Inside a lambda a failed QCOMPARE returns from the lambda alone, so the release is
            // then skipped and the test goes on after execWith.
            QCOMPARE(box.seen, shown ? 1 : 0);
            QVERIFY(about.isVisible());  // the About window stays open behind it
            QTest::mouseRelease(target, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                                QPoint(20, 20));
        });
        // Counted again after the release: letting the button go must not bring up a second box.
        QCOMPARE(box.seen, shown ? 1 : 0);
        if (shown) {
            QCOMPARE(box.title, QStringLiteral("Kerbona"));
            // One line break means a message of two lines; its wording is left unchecked.
            QCOMPARE(box.text.count(u'\n'), 1);
        }
    }

    void theAboutWindowClosesOnEnterButNotOnEscape() {
        AboutDialog about;
        about.ensureBuilt();
        bool openAfterEscape = false;
        const int result = execWith(about, [&] {
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(about.okButton));
            typeKey(Qt::Key_Escape);
            // Noted before Enter is typed, since Enter closes the window and visibility would then
            // tell nothing about Escape.
            openAfterEscape = about.isVisible();
            typeKey(Qt::Key_Return);
        });
        QVERIFY(openAfterEscape);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void escapeAndTheFirstEnterInTheConfirmationAnswerNo_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    // The callback would delete the file, so a file still there after the run shows that neither
    // key reached it. The file's content plays no part in the checks.
    void escapeAndTheFirstEnterInTheConfirmationAnswerNo() {
        QFETCH(int, key);
        WorkingDirectory cwd;
        writeFile(cwd.file("HISCORE.DAT"), QByteArray(280, 'x'));
        Session session;
        ClearListDialog confirm([&session] { session.deleteHitList(); });
        confirm.ensureBuilt();
        QWidget* focus = nullptr;
        const int result = execWith(confirm, [&] {
            // The focus is read while the dialog is open; after it closes, the focus widget is no
            // longer the dialog's button.
            focus = QApplication::focusWidget();
            typeKey(Qt::Key(key));
        });
        QCOMPARE(focus, static_cast<QWidget*>(confirm.noButton));
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(QFile::exists(cwd.file("HISCORE.DAT")));
        // Yes is the default button, yet Enter answered No above: the button that has the focus
        // takes the key before the default one does.
        QVERIFY(confirm.yesButton->isDefault());
    }

    // The two runs depend on their order: the first removes the file, which is what makes the
    // deletion in the second one fail.
    void yesDeletesTheListAndAFailedDeletionIsReported() {
        WorkingDirectory cwd;
        writeFile(cwd.file("HISCORE.DAT"), QByteArray(280, 'x'));
        Session session;
        ClearListDialog confirm([&session] { session.deleteHitList(); });
        confirm.ensureBuilt();
        const int yes =
            execWith(confirm, [&] { QTest::mouseClick(confirm.yesButton, Qt::LeftButton); });
        QCOMPARE(yes, int(QDialog::Accepted));
        QVERIFY(!QFile::exists(cwd.file("HISCORE.DAT")));

        // Nothing left to delete: the system's text in a box, and the dialog still closes.
        MessageBoxCatcher box;
        const int again = execWith(confirm, [&] {
            box.arm();
            QTest::mouseClick(confirm.yesButton, Qt::LeftButton);
        });
        // Accepted says that Yes was chosen, not that the file was deleted; a failure shows in the
        // box alone.
        QCOMPARE(again, int(QDialog::Accepted));
        QCOMPARE(box.seen, 1);
        QCOMPARE(box.title, QStringLiteral("Kerbona"));
        QVERIFY(!box.text.isEmpty());
    }

    // No has the focus at the first opening only. Once the player has moved to Yes and left with
    // Escape, the same object reopens on Yes, where an immediate Enter would confirm the deletion.
    // A newly built dialog would start on No again.
    void theConfirmationGivesTheFocusBackToTheButtonThatHadIt() {
        WorkingDirectory cwd;
        ClearListDialog confirm;
        confirm.ensureBuilt();
        execWith(confirm, [&] {
            typeKey(Qt::Key_Tab);  // from "&Nem" to "&Igen"
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(confirm.yesButton));
            typeKey(Qt::Key_Escape);
        });
        QWidget* focus = nullptr;
        execWith(confirm, [&] {
            focus = QApplication::focusWidget();
            typeKey(Qt::Key_Escape);
        });
        QCOMPARE(focus, static_cast<QWidget*>(confirm.yesButton));
    }

    // Either side being short is enough. 600 x 800 has as many pixels as 800 x 600, 480,000, but
    // is too narrow, so comparing areas would miss it. 799 x 600 and 800 x 600 pin the limit:
    // exactly 800 by 600 passes.
    void theScreenWarningShowsOnlyBelow800By600_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("shown");
        QTest::newRow("640 x 480") << QSize(640, 480) << true;
        QTest::newRow("1024 x 480") << QSize(1024, 480) << true;
        QTest::newRow("600 x 800") << QSize(600, 800) << true;
        QTest::newRow("799 x 600") << QSize(799, 600) << true;
        QTest::newRow("800 x 600") << QSize(800, 600) << false;
        QTest::newRow("1024 x 768") << QSize(1024, 768) << false;
    }
    void theScreenWarningShowsOnlyBelow800By600() {
        QFETCH(QSize, screen);
        QFETCH(bool, shown);
        ScreenWarning warning;
        warning.ensureBuilt();
        bool wasShown = false;
        QString size;
        // Queued before the call because warnIfTooSmall() does not return while the warning is
        // open. If it opens, the timer fires within its event loop and the click on Yes ends it.
        // If not, the call returns at once and processEvents() below runs the timer, which finds
        // the window hidden.
        QTimer::singleShot(0, &warning, [&] {
            wasShown = warning.isVisible();
            size = warning.resolutionLabel->text();
            if (wasShown)
                QTest::mouseClick(warning.yesButton, Qt::LeftButton);
        });
        warning.warnIfTooSmall(screen);
        QCoreApplication::processEvents();
        QCOMPARE(wasShown, shown);
        if (shown) {
            QCOMPARE(size, QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()));
        }
        // Holds for both kinds of row: no warning, or a warning answered with Yes, lets the
        // program go on.
        QVERIFY(!warning.endProgram());
    }

    void theWarningShowsTheSizeInBoldAndEnterAtOnceAnswersNo() {
        ScreenWarning warning;
        warning.ensureBuilt();
        QWidget* focus = nullptr;
        bool openAfterEscape = false;
        kerbona::test::whenShown(warning, [&] {
            focus = QApplication::focusWidget();
            typeKey(Qt::Key_Escape);
            openAfterEscape = warning.isVisible();
            typeKey(Qt::Key_Return);
        });
        warning.warnIfTooSmall(QSize(640, 480));
        QCOMPARE(focus, static_cast<QWidget*>(warning.noButton));
        QVERIFY(openAfterEscape);
        // No is the answer that ends the program, and it has the focus at the start, so Enter
        // pressed at once quits.
        QVERIFY(warning.endProgram());
        QCOMPARE(warning.resolutionLabel->text(), QStringLiteral("640 x 480"));
        QVERIFY(warning.resolutionLabel->font().bold());
        QCOMPARE(warning.resolutionLabel->font().pixelSize(), 13);
        // Measured with the label's own metrics, because bold text at 13 px runs wider than the
        // dialogs' usual 11 px font.
        QVERIFY(warning.resolutionLabel->width() >=
                warning.resolutionLabel->fontMetrics().horizontalAdvance("640 x 480"));
    }

    // QScreen::size() counts device-independent pixels of the whole screen, taskbar included: a
    // panel of 1600 x 1200 at 200 % counts as 800 x 600 and gives no warning. The result depends
    // on the machine running the test, so the expected value comes from tooSmall() instead of a
    // constant.
    void theScreenCheckMeasuresThePrimaryScreenInTheWindowsUnits() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QSize pixels = screen->size();
        ScreenWarning warning;
        warning.ensureBuilt();
        bool wasShown = false;
        QTimer::singleShot(0, &warning, [&] {
            wasShown = warning.isVisible();
            if (wasShown)
                warning.yesButton->click();
        });
        warning.warnIfTooSmall();
        QCoreApplication::processEvents();
        QCOMPARE(wasShown, ScreenWarning::tooSmall(pixels));
    }

    void everyDialogIsFixedWithoutTitleBarButtons() {
        kerbona::data::SettingsInForce inForce;
        kerbona::ui::SettingsDialog options(inForce);
        options.ensureBuilt();
        kerbona::ui::NameEntryDialog input;
        input.ensureBuilt();
        kerbona::ui::GameOverDialog over;
        over.ensureBuilt();
        AboutDialog about;
        about.ensureBuilt();
        ClearListDialog confirm;
        confirm.ensureBuilt();
        ScreenWarning warning;
        warning.ensureBuilt();
        // The expected client sizes. Equal minimum and maximum sizes are what keep a frame from
        // being resized, so both are compared with the same value. No dialog is shown here;
        // everything is read as ensureBuilt() left it.
        const struct {
            QDialog* dialog;
            QSize client;
        } dialogs[] = {{&options, {463, 246}}, {&input, {351, 129}},   {&over, {323, 130}},
                       {&about, {294, 232}},   {&confirm, {305, 144}}, {&warning, {400, 145}}};
        for (const auto& d : dialogs) {
            const Qt::WindowFlags flags = d.dialog->windowFlags();
            QVERIFY2(!(flags & Qt::WindowCloseButtonHint), qPrintable(d.dialog->windowTitle()));
            QVERIFY(!(flags & Qt::WindowSystemMenuHint));
            QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QCOMPARE(d.dialog->minimumSize(), d.client);
            QCOMPARE(d.dialog->maximumSize(), d.client);
            QCOMPARE(d.dialog->font().pixelSize(), 11);
            // This is the family asked for first, not necessarily the one the system draws with.
            // The width check below uses the metrics of the font really in use.
            QCOMPARE(d.dialog->font().families().value(0), QStringLiteral("MS Sans Serif"));
            // Every text fits on its label.
            for (QLabel* label : d.dialog->findChildren<QLabel*>()) {
                if (label->text().isEmpty() || !label->pixmap().isNull())
                    continue;
                // The ampersand of a shortcut letter takes no width when drawn, so it is left out.
                // text() returns a copy, so remove() does not change the label.
                QVERIFY2(label->width() >=
                             label->fontMetrics().horizontalAdvance(label->text().remove('&')),
                         qPrintable(label->text()));
            }
        }
    }

    void aDialogIsCentredFirstAndKeepsItsPlaceLater() {
        AboutDialog about;
        about.ensureBuilt();
        QPoint first;
        execWith(about, [&] {
            first = about.geometry().center();
            about.windowHandle()->setPosition(about.windowHandle()->position() + QPoint(37, 21));
            // The window's move reaches the widget's geometry through events, so this keeps the
            // event loop turning until the new place shows or the time runs out.
            QTRY_COMPARE(about.geometry().center(), first + QPoint(37, 21));
        });
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Centres are whole pixels: a width of 294 starting at 0 has its middle at 146.5 but
        // reports 146. The limit of 2 allows one pixel of rounding each way.
        QVERIFY((first - screen.center()).manhattanLength() <= 2);
        QPoint second;
        execWith(about, [&] { second = about.geometry().center(); });
        // Had the second opening centred the window again, the result would be the first centre
        // without the shift of (37, 21).
        QCOMPARE(second, first + QPoint(37, 21));
    }
};

// Supplies main(): it creates the QApplication that widgets need before the test object, runs the
// private slots in order and returns a non-zero code if a test failed. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(InfoDialogs)
#include "tst_infodialogs.moc"
