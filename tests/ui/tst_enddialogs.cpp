// The game-over dialog and the name entry: their contents, their keys and the name they leave.
#include <QtTest>

#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/nameentrydialog.h"

using kerbona::test::execWith;
using kerbona::test::typeKey;
using kerbona::ui::GameOverDialog;
using kerbona::ui::NameEntryDialog;

// Each test builds its own dialog. Where a dialog has to be open, the keys and checks are handed
// over as a function before the dialog is run, because the call that runs it returns only when it
// is closed.
class EndDialogs : public QObject {
    Q_OBJECT

private slots:
    void theGameOverDialogShowsTheScoreWhiteOverItsShadow() {
        GameOverDialog form;
        form.ensureBuilt();
        QCOMPARE(form.scoreShadowLabel->text(), QStringLiteral("0"));
        form.setScore("70123");
        QCOMPARE(form.scoreShadowLabel->text(), QStringLiteral("70123"));
        QCOMPARE(form.scoreLabel->text(), QStringLiteral("70123"));
        // The shadow is the same text in a label of the same size, two pixels to the right and two
        // down.
        QCOMPARE(form.scoreLabel->pos() + QPoint(2, 2), form.scoreShadowLabel->pos());
        QCOMPARE(form.scoreLabel->size(), form.scoreShadowLabel->size());
        // The white copy is drawn last, over the black one.
        const QObjectList& kids = form.scoreGroup->children();
        QVERIFY(kids.indexOf(form.scoreLabel) > kids.indexOf(form.scoreShadowLabel));
        QCOMPARE(form.noMovesLabel->text(), QStringLiteral("Nincs több lépés."));
        QCOMPARE(form.windowTitle(), QStringLiteral("Vége a játéknak"));

        // Rendered, the figures are white with black beside them.
        form.setScore("8");
        const QImage shot = form.grab().toImage();
        // The label's geometry is relative to its group, while the picture is of the whole dialog,
        // so the corner is mapped to the dialog first.
        const QRect figures(
            form.scoreGroup->mapTo(&form, form.scoreShadowLabel->geometry().topLeft()),
            form.scoreShadowLabel->size());
        bool white = false, black = false;
        for (int y = figures.top(); y <= figures.bottom(); ++y) {
            for (int x = figures.left(); x <= figures.right(); ++x) {
                // The rectangle is in logical pixels and the image in device pixels: at a ratio of
                // 2, the point (10, 4) is read at (20, 8).
                const QColor c =
                    shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio());
                // Lightness runs from 0 to 255. The two limits leave out the greys of smoothed
                // edges and accept only nearly pure white and black.
                white |= c.lightness() > 250;
                black |= c.lightness() < 20;
            }
        }
        QVERIFY(white && black);
    }

    void theGameOverDialogClosesOnEnterOnlyAndOpensOnOk() {
        GameOverDialog form;
        form.ensureBuilt();
        QWidget* focus = nullptr;
        bool openAfterEscape = false;
        // Focus and visibility are noted while the dialog is open and compared after it has
        // closed, when they could no longer be read.
        const int result = execWith(form, [&] {
            focus = QApplication::focusWidget();
            typeKey(Qt::Key_Escape);
            openAfterEscape = form.isVisible();
            typeKey(Qt::Key_Return);
        });
        QCOMPARE(focus, static_cast<QWidget*>(form.okButton));
        QVERIFY(openAfterEscape);
        QCOMPARE(result, int(QDialog::Accepted));
    }

    // The image is an index into handPictures: 1 goes with an empty rank, 0 with a number.
    void theNameDialogShowsThePlace_data() {
        QTest::addColumn<int>("image");
        QTest::addColumn<QString>("rank");
        QTest::newRow("place 1: thumbs-up, no number") << 1 << "";
        QTest::newRow("place 10: okay sign with 10.") << 0 << "10.";
    }
    void theNameDialogShowsThePlace() {
        QFETCH(int, image);
        QFETCH(QString, rank);
        NameEntryDialog input;
        input.ensureBuilt();
        input.fill(image, rank, "1234 ponttal feljutott a legjobbak listájára!");
        QCOMPARE(input.imageIndex(), image);
        QCOMPARE(input.handPicture->pixmap().toImage(), input.handPictures[image].toImage());
        // If both pictures were the same, the comparison above would pass with the wrong one
        // shown.
        QVERIFY(input.handPictures[0].toImage() != input.handPictures[1].toImage());
        QCOMPARE(input.placeLabel->text(), rank);
        QCOMPARE(input.messageLabel->text(),
                 QStringLiteral("1234 ponttal feljutott a legjobbak listájára!"));
        // The place is drawn over the picture's lower left, and the line fits on its label.
        QVERIFY(input.handPicture->geometry().contains(input.placeLabel->pos()));
        // y grows downwards, so a value beyond the centre's lies in the lower half.
        QVERIFY(input.placeLabel->pos().y() > input.handPicture->geometry().center().y());
        // Measured in the label's own font; a line wider than the label would be cut off.
        QVERIFY(input.messageLabel->width() >=
                input.messageLabel->fontMetrics().horizontalAdvance(input.messageLabel->text()));
    }

    // An empty box's default name is the game's rule, tested with the game.
    void okGivesTheTypedName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << ""
                               << "";
        // Spaces are kept as typed, not trimmed away to an empty name.
        QTest::newRow("three spaces are a name") << "   "
                                                 << "   ";
        QTest::newRow("typed") << "Éva"
                               << "Éva";
        // Of the 26 letters typed, the first 20 remain, a to t.
        QTest::newRow("cut at 20") << "abcdefghijklmnopqrstuvwxyz"
                                   << "abcdefghijklmnopqrst";
    }
    // The typing is set up before ask(), which returns only once Return has closed the dialog.
    void okGivesTheTypedName() {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        NameEntryDialog input;
        input.ensureBuilt();
        kerbona::test::whenShown(input, [&] {
            kerbona::test::typeText(input.nameEdit, typed);
            typeKey(Qt::Key_Escape);  // no Cancel: the dialog stays
            QVERIFY(input.isVisible());
            typeKey(Qt::Key_Return);
        });
        const std::optional<std::string> given = input.ask();
        // An empty name is still a name: the optional holds an empty string here and is empty only
        // when the dialog was not closed by OK.
        QVERIFY(given.has_value());
        QCOMPARE(QString::fromStdString(*given), name);
    }

    // The text in the box does not count by itself: "Béla" is typed, but without OK the answer is
    // an empty optional.
    void closedOtherwiseThanByOkGivesNoName() {
        NameEntryDialog input;
        input.ensureBuilt();
        kerbona::test::whenShown(input, [&] {
            kerbona::test::typeText(input.nameEdit, "Béla");
            input.close();  // the window system's close
        });
        QVERIFY(!input.ask().has_value());
    }

    // Runs the same dialog twice, as for two good results in a row. The box keeps "Kata" from the
    // first run, and the second run must open with it selected, so that typing replaces it.
    void theSecondBestResultFindsTheOldNameSelected() {
        NameEntryDialog input;
        input.ensureBuilt();
        std::string playerName;
        QWidget* firstFocus = nullptr;
        kerbona::test::whenShown(input, [&] {
            firstFocus = QApplication::focusWidget();
            QTest::keyClicks(input.nameEdit, "Kata");
            typeKey(Qt::Key_Return);
        });
        // value_or leaves the name as it was if the dialog gives none.
        playerName = input.ask().value_or(playerName);
        QCOMPARE(firstFocus, static_cast<QWidget*>(input.nameEdit));
        QCOMPARE(playerName, std::string("Kata"));

        QString selected;
        bool shownWithoutFocus = false;
        kerbona::test::whenShown(input, [&] {
            selected = input.nameEdit->selectedText();
            // The selection stays on view when the focus moves to OK.
            input.okButton->setFocus();
            // Qt draws a selection with the Inactive colours when its window is not the active
            // one. Equal highlight colours in both groups keep it looking the same.
            shownWithoutFocus =
                input.nameEdit->palette().color(QPalette::Inactive, QPalette::Highlight) ==
                input.nameEdit->palette().color(QPalette::Active, QPalette::Highlight);
            // The mouse reason makes the box treat this as a click into it, which by itself would
            // not select the text as tabbing does.
            input.nameEdit->setFocus(Qt::MouseFocusReason);
            QTest::qWait(1);  // the selection after a click is made once the press is handled
            QCOMPARE(input.nameEdit->selectedText(), QStringLiteral("Kata"));
            QTest::keyClicks(input.nameEdit, "Zsuzsa");  // typing replaces the old name
            typeKey(Qt::Key_Return);
        });
        playerName = input.ask().value_or(playerName);
        QCOMPARE(selected, QStringLiteral("Kata"));
        QVERIFY(shownWithoutFocus);
        // The old name is gone as a whole; had the selection been lost, "Kata" would still be part
        // of the result.
        QCOMPARE(playerName, std::string("Zsuzsa"));
    }
};

QTEST_MAIN(EndDialogs)
#include "tst_enddialogs.moc"
