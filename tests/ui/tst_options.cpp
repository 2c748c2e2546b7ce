// The settings dialog through its real controls: the difficulty coupling, the number boxes,
// the defaults, the keys, the focus, and the settings file through OK.
#include <QFile>
#include <QtTest>

#include "app/session.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "ui/windows/settingsdialog.h"

using kerbona::app::Session;
using kerbona::data::kSettingsRecSize;
using kerbona::data::SettingsInForce;
using kerbona::test::execWith;
using kerbona::test::typeKey;
using kerbona::ui::SettingsDialog;

// The controls and the settings in force follow each other in both directions. The track bar joins
// two settings in one position, 10 * fields - seconds, with 1 to 5 fields and 1 to 10 seconds, so
// it runs from 0 to 49. The tests call ensureBuilt() before they touch a control.
class OptionsDialog : public QObject {
    Q_OBJECT

private:
    // Replaces a number box's text as a user would: select all, then type.
    static void typeInto(QWidget* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        // Deleting separately lets an empty text work as well: keyClicks with "" sends nothing,
        // and the box is left empty.
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    // OK saves through the run's record into the working directory's file.
    static SettingsDialog::Save savesTo(Session& session) {
        // The session is captured by reference and must outlive the dialog; the tests declare it
        // first for that reason.
        return [&session] { return session.saveSettings(); };
    }

    // Waits for activation because a widget has the keyboard focus only in the active window, and
    // the coupling of bar and boxes depends on the focus.
    static void showActive(QDialog& dialog) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

private slots:
    // Read backwards, a position gives position / 10 + 1 fields and 10 - position % 10 seconds: 23
    // is 3 fields and 7 seconds. Rows 9 and 10 lie on either side of a change of fields, where the
    // seconds jump from 1 back to 10.
    void theTrackBarMovedByTheUserSetsBothBoxes_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("seconds");
        QTest::newRow("easy end") << 0 << 1 << 10;
        QTest::newRow("9") << 9 << 1 << 1;
        QTest::newRow("10") << 10 << 2 << 10;
        QTest::newRow("23") << 23 << 3 << 7;
        QTest::newRow("40") << 40 << 5 << 10;
        QTest::newRow("hard end") << 49 << 5 << 1;
    }
    void theTrackBarMovedByTheUserSetsBothBoxes() {
        QFETCH(int, position);
        QFETCH(int, fields);
        QFETCH(int, seconds);
        SettingsInForce inForce;
        SettingsDialog options(inForce);
        options.ensureBuilt();
        showActive(options);
        options.difficultySlider->setFocus();
        // The bar already starts at 0, so Home alone would move nothing. Going to the end first
        // makes the return to 0 a real change, which the "easy end" row depends on.
        QTest::keyClick(options.difficultySlider, Qt::Key_End);
        QTest::keyClick(options.difficultySlider, Qt::Key_Home);
        // Page keys move by 2, arrows by 1.
        for (int i = 0; i < position / 2; ++i)
            QTest::keyClick(options.difficultySlider, Qt::Key_PageUp);
        // Position 23 takes eleven page steps to 22 and one arrow step to 23.
        if (position % 2)
            QTest::keyClick(options.difficultySlider, Qt::Key_Right);
        QCOMPARE(options.difficultySlider->value(), position);
        QCOMPARE(options.removalCountBox->text(), QString::number(fields));
        QCOMPARE(options.removalIntervalBox->text(), QString::number(seconds));
        // The settings themselves must have changed, not just the texts in the boxes.
        QCOMPARE(inForce.removeCount(), fields);
        QCOMPARE(inForce.removeInterval(), seconds);
    }

    void aTrackBarMoveWithoutFocusNeverPassesThroughAMixedPosition() {
        SettingsInForce inForce;
        SettingsDialog options(inForce);
        options.ensureBuilt();
        options.difficultySlider->setValue(9);  // 1 field every 1 second
        // Moving the bar from the program does not set the seconds, so they are set here. With the
        // built-in single field, 10 * 1 - 1 leaves the bar at 9.
        inForce.setRemoveInterval(1);
        QCOMPARE(options.difficultySlider->value(), 9);
        QList<int> positions;
        // Connected only after the preparation, so that just the user's step is recorded.
        connect(options.difficultySlider, &QSlider::valueChanged, [&](int v) { positions << v; });
        // A mouse on a track bar that has not taken the focus: 9 -> 10 is 2 fields, 10 seconds;
        // the new fields with the old seconds would have given 19.
        options.difficultySlider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // The whole list is compared because a detour through another position would still end on
        // 10.
        QCOMPARE(positions, QList<int>{10});
        QCOMPARE(inForce.removeCount(), 2);
        QCOMPARE(inForce.removeInterval(), 10);
    }

    void theBoxesMoveTheTrackBarUnlessItHasTheFocus() {
        SettingsInForce inForce;
        SettingsDialog options(inForce);
        options.ensureBuilt();
        showActive(options);
        typeInto(options.removalCountBox, "3");
        typeInto(options.removalIntervalBox, "7");
        // 10 * 3 - 7.
        QCOMPARE(options.difficultySlider->value(), 23);
        QCOMPARE(inForce.removeCount(), 3);
        QCOMPARE(inForce.removeInterval(), 7);

        // The program's writes reach the boxes through the settings in force.
        inForce.setRemoveCount(5);
        QCOMPARE(options.removalCountBox->text(), QStringLiteral("5"));
        // 10 * 5 - 7: the seconds typed before still count.
        QCOMPARE(options.difficultySlider->value(), 43);

        options.difficultySlider->setFocus();
        // Without the focus on the bar, the check below would be testing the other case.
        QVERIFY(options.difficultySlider->hasFocus());
        inForce.setRemoveInterval(2);
        QCOMPARE(options.removalIntervalBox->text(), QStringLiteral("2"));
        // 5 fields and 2 seconds would be position 48, but the bar stays where it is while it has
        // the focus.
        QCOMPARE(options.difficultySlider->value(), 43);
    }

    // "reads" is the value as soon as the text is typed, and the last column is the text once the
    // focus has gone. The value is held within 1 to 10 at once, but the text is corrected only on
    // leaving. A text without a number reads as 1 and stays as typed.
    void theSecondsBoxReadsByTheRulesAndIsFixedUpWhenTheFocusLeaves_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("textAfterFocusLeaves");
        QTest::newRow("0") << "0" << 1 << "1";
        QTest::newRow("12") << "12" << 10 << "10";
        QTest::newRow("empty") << "" << 1 << "";
        QTest::newRow("-3") << "-3" << 1 << "1";
        QTest::newRow("sign alone") << "+" << 1 << "+";
        // The x never gets into the box, which leaves "12", read as 10.
        QTest::newRow("letters are refused") << "1x2" << 10 << "10";
        QTest::newRow("in range") << "7" << 7 << "7";
    }
    void theSecondsBoxReadsByTheRulesAndIsFixedUpWhenTheFocusLeaves() {
        QFETCH(QString, typed);
        QFETCH(int, reads);
        QFETCH(QString, textAfterFocusLeaves);
        SettingsInForce inForce;
        SettingsDialog options(inForce);
        options.ensureBuilt();
        showActive(options);
        typeInto(options.removalIntervalBox, typed);
        // Checked while the box still has the focus, so the value is right before the text is
        // corrected.
        QCOMPARE(inForce.removeInterval(), reads);
        QCOMPARE(options.removalIntervalBox->value(), reads);
        // Giving another control the focus is what sets off the correction.
        options.defaultNameEdit->setFocus();
        QCOMPARE(options.removalIntervalBox->text(), textAfterFocusLeaves);
        // The settings keep the text as well as the number, and the corrected text must reach
        // them.
        QCOMPARE(QString::fromStdString(inForce.removeIntervalText()), textAfterFocusLeaves);
        QCOMPARE(inForce.removeInterval(), reads);
    }

    // A step starts from the value as read, not from the text: "12" reads as 10 and goes down to
    // 9, and an empty box reads as 1 and goes up to 2.
    void theArrowKeysStepByOneWithinTheRange_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        QTest::newRow("up") << "3" << int(Qt::Key_Up) << "4";
        QTest::newRow("down") << "3" << int(Qt::Key_Down) << "2";
        QTest::newRow("up at the top") << "10" << int(Qt::Key_Up) << "10";
        QTest::newRow("down at the bottom") << "1" << int(Qt::Key_Down) << "1";
        QTest::newRow("down from beyond the top") << "12" << int(Qt::Key_Down) << "9";
        QTest::newRow("up from empty") << "" << int(Qt::Key_Up) << "2";
    }
    void theArrowKeysStepByOneWithinTheRange() {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, after);
        SettingsInForce inForce;
        SettingsDialog options(inForce);
        options.ensureBuilt();
        showActive(options);
        typeInto(options.removalIntervalBox, start);
        QTest::keyClick(options.removalIntervalBox, Qt::Key(key));
        QCOMPARE(options.removalIntervalBox->text(), after);
    }

    void theDefaultsButtonRestoresEverySettingAndTheBackground() {
        SettingsInForce inForce;
        QList<bool> background;
        // Hooked up before the dialog exists, so that no change of the background is missed.
        inForce.onBackgroundChange = [&](bool on) { background << on; };
        SettingsDialog options(inForce);
        options.ensureBuilt();
        showActive(options);
        QTest::mouseClick(options.backgroundCheck, Qt::LeftButton);  // the picture goes at once
        // The call comes with the click itself, without waiting for OK.
        QCOMPARE(background, QList<bool>{false});
        // Every setting is moved off its built-in value first; otherwise the button could leave
        // one alone unnoticed.
        inForce.setRemoveCount(4);
        inForce.setRemoveInterval(3);
        options.hintsCheck->setChecked(false);
        options.soundCheck->setChecked(false);
        options.playerFirstRadio->setChecked(true);
        options.defaultNameEdit->setText("Zoltán");
        QCOMPARE(inForce.startMode(), 0);
        // The settings hold the name in UTF-8, where á takes two bytes.
        QCOMPARE(inForce.defaultName(), std::string("Zolt\xC3\xA1n"));

        QTest::mouseClick(options.defaultsButton, Qt::LeftButton);
        // One field every 10 seconds: 10 * 1 - 10.
        QCOMPARE(options.difficultySlider->value(), 0);
        QCOMPARE(options.removalCountBox->text(), QStringLiteral("1"));
        QCOMPARE(options.removalIntervalBox->text(), QStringLiteral("10"));
        QVERIFY(options.hintsCheck->isChecked());
        QVERIFY(options.soundCheck->isChecked());
        QVERIFY(options.computerFirstRadio->isChecked());
        QCOMPARE(options.defaultNameEdit->text(), QStringLiteral("Vendég"));
        QVERIFY(options.backgroundCheck->isChecked());
        // One further call, for switching the picture back on.
        QCOMPARE(background, (QList<bool>{false, true}));
        QVERIFY(inForce.hintsOn() && inForce.soundOn() && inForce.backgroundOn());
        QCOMPARE(inForce.startMode(), 1);
        QCOMPARE(inForce.defaultName(), std::string("Vend\xC3\xA9g"));
    }

    // Each setting's control shows it: a value written by the program changes the dialog's picture.
    void everySettingWrittenByTheProgramShowsInTheDialog() {
        SettingsInForce inForce;
        SettingsDialog options(inForce);
        options.ensureBuilt();
        showActive(options);
        // Running over the table of settings brings a setting added there under this test as well.
        for (const kerbona::data::SettingRow& row : kerbona::data::kSettingRows) {
            // Taken anew in each round, because the changes from earlier rounds stay in the
            // picture.
            const QImage before = options.grab().toImage();
            if (row.kind == kerbona::data::SettingKind::Name)
                inForce.setText(row.setting, "Xy");
            else
                inForce.setValue(row.setting, row.builtIn == row.min ? row.max : row.min);
            QVERIFY2(options.grab().toImage() != before,
                     qPrintable(QStringLiteral("setting %1 shows nowhere").arg(int(row.setting))));
        }
    }

    void showingTheDialogPutsTheTrackBarOnTheBoxes() {
        kerbona::test::WorkingDirectory cwd;
        Session session;
        SettingsInForce& inForce = session.inForce();
        SettingsDialog options(inForce, savesTo(session));
        options.ensureBuilt();
        inForce.setRemoveCount(2);
        inForce.setRemoveInterval(4);
        // Puts the bar at odds with the boxes on purpose, without touching the settings.
        options.difficultySlider->setValue(40);
        // Opening the dialog works the position out again from the settings: 10 * 2 - 4 = 16.
        execWith(options, [&] { QCOMPARE(options.difficultySlider->value(), 16); });
    }

    void escapeDoesNothingAndEnterSavesAndCloses() {
        kerbona::test::WorkingDirectory cwd;
        Session session;
        SettingsInForce& inForce = session.inForce();
        SettingsDialog options(inForce, savesTo(session));
        options.ensureBuilt();
        bool openAfterEscape = false;
        const int result = execWith(options, [&] {
            QCOMPARE(QApplication::focusWidget(), options.okButton);
            typeKey(Qt::Key_Escape);
            // Noted here and checked after the dialog has closed, since a failed check inside the
            // lambda would leave only the lambda.
            openAfterEscape = options.isVisible();
            typeInto(options.removalCountBox, "2");
            typeKey(Qt::Key_Return);  // from a number box, Enter is OK
        });
        QVERIFY(openAfterEscape);
        QCOMPARE(result, int(QDialog::Accepted));
        // Only the save through OK can have made this file, as the working directory started
        // without one.
        QFile file(cwd.file("KERBONA.SET"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.size(), qsizetype(kSettingsRecSize));
        // The record begins with the seconds, still the built-in 10, followed by the number of
        // fields typed above.
        QCOMPARE(int(bytes[0]), 10);
        QCOMPARE(int(bytes[1]), 2);
    }

    void enterOnTheDefaultsButtonPressesItAndKeepsTheDialogOpen() {
        kerbona::test::WorkingDirectory cwd;
        Session session;
        SettingsInForce& inForce = session.inForce();
        // Off the built-in 1, so that the restored value can be told from an untouched one.
        inForce.setRemoveCount(4);
        SettingsDialog options(inForce, savesTo(session));
        options.ensureBuilt();
        bool leftOpen = false;
        execWith(
            options,
            [&] {
                options.defaultsButton->setFocus();
                typeKey(Qt::Key_Return);
            },
            &leftOpen);
        // Still open when the steps were done: Enter went to the focused button and not to OK.
        QVERIFY(leftOpen);
        QCOMPARE(inForce.removeCount(), 1);
        // Restoring the defaults changes only the settings in force; the file is written by OK.
        QVERIFY(!QFile::exists(cwd.file("KERBONA.SET")));
    }

    void tabWalksTheControlsInOrderAndTheFocusIsKeptBetweenOpenings() {
        kerbona::test::WorkingDirectory cwd;
        Session session;
        SettingsInForce& inForce = session.inForce();
        SettingsDialog options(inForce, savesTo(session));
        options.ensureBuilt();
        QList<QWidget*> walk;
        execWith(options, [&] {
            // The starting control and ten Tab steps give eleven entries, so the last must be OK
            // again and close the circle.
            walk << QApplication::focusWidget();
            for (int i = 0; i < 10; ++i) {
                typeKey(Qt::Key_Tab);
                walk << QApplication::focusWidget();
            }
            // Leave the focus on the seconds box for the next opening.
            while (QApplication::focusWidget() != options.removalIntervalBox)
                typeKey(Qt::Key_Tab);
            QTest::mouseClick(options.okButton, Qt::LeftButton);
        });
        // The two radio buttons for who starts share one stop, on the checked one, so the player's
        // button does not appear.
        const QList<QWidget*> expected = {
            options.okButton,           options.removalCountBox, options.removalIntervalBox,
            options.difficultySlider,   options.hintsCheck,      options.defaultNameEdit,
            options.computerFirstRadio, options.soundCheck,      options.backgroundCheck,
            options.defaultsButton,     options.okButton};
        QCOMPARE(walk, expected);
        // The mouse click moved the focus to OK; the next opening finds it there again.
        QWidget* second = nullptr;
        execWith(options, [&] { second = QApplication::focusWidget(); });
        QCOMPARE(second, options.okButton);
        // Closing with Enter, unlike the mouse click, leaves the focus on the seconds box, and the
        // next opening must find it there.
        execWith(options, [&] {
            options.removalIntervalBox->setFocus();
            typeKey(Qt::Key_Return);
        });
        execWith(options, [&] { second = QApplication::focusWidget(); });
        QCOMPARE(second, static_cast<QWidget*>(options.removalIntervalBox));
    }

    void theLoadedFileShowsInTheControlsAndOkWritesThemBack() {
        kerbona::test::WorkingDirectory cwd;
        QFile file(cwd.file("KERBONA.SET"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 200 seconds, 9 fields, start mode 7, sound 0, hints 2, background 0, "Ábel".
        QByteArray bytes(
            "\xC8\x09\x07\x00\x02\x00\x04\xC1"
            "bel",
            11);
        // Filler after the four letters of the name, which brings the record to 27 bytes. Its
        // pattern shows later whether saving keeps the bytes that the name does not use.
        bytes.append(QByteArray(16, '\x55'));
        file.write(bytes);
        file.close();
        Session session;
        SettingsInForce& inForce = session.inForce();
        QList<bool> background;
        // Set before loading, so that the change of background made by the load is seen.
        inForce.onBackgroundChange = [&](bool on) { background << on; };
        SettingsDialog options(inForce, savesTo(session));
        // The controls are made before the file is loaded, so they must follow the load and cannot
        // simply pick up its values when built.
        options.ensureBuilt();
        // Values out of range do not make the load fail; they are brought into range, as the
        // checks below show.
        QCOMPARE(session.loadSettings(), kerbona::data::LoadResult::Loaded);
        // 200 seconds become 10 and 9 fields become 5, the upper ends of their ranges.
        QCOMPARE(options.removalIntervalBox->text(), QStringLiteral("10"));
        QCOMPARE(options.removalCountBox->text(), QStringLiteral("5"));
        // Start mode 7 counts as the computer's opening, just as the 2 for the hints counts as on.
        QVERIFY(options.computerFirstRadio->isChecked());
        QVERIFY(!options.soundCheck->isChecked());
        QVERIFY(options.hintsCheck->isChecked());
        QVERIFY(!options.backgroundCheck->isChecked());
        QCOMPARE(options.defaultNameEdit->text(), QStringLiteral("Ábel"));
        QCOMPARE(background, QList<bool>{false});
        // 10 * 5 - 10, from the corrected values and not from the bytes in the file.
        QCOMPARE(options.difficultySlider->value(), 40);

        // OK writes the controls back over the record's bytes.
        options.playerFirstRadio->setChecked(true);
        options.soundCheck->setChecked(true);
        execWith(options, [&] { QTest::mouseClick(options.okButton, Qt::LeftButton); });
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QCOMPARE(saved.size(), qsizetype(kSettingsRecSize));
        // The corrected values are saved, not the loaded ones: 10 seconds, 5 fields, the player
        // first, sound and hints as 1, background 0, and the name's length 4. The length 7 is
        // given because of the zero byte in the middle.
        QCOMPARE(saved.left(7), QByteArray("\x0A\x05\x00\x01\x01\x00\x04", 7));
        // The file stores Á as one byte, unlike the settings in force. The literal is split after
        // the escape because b and e are hex digits and would be read as part of it.
        QCOMPARE(saved.mid(7, 4), QByteArray("\xC1"
                                             "bel"));
        // The bytes behind the name come back as they were loaded.
        QCOMPARE(saved.mid(11), QByteArray(16, '\x55'));
    }

    void okClosesWithTheFixedMessageWhenTheSettingsCannotBeSaved() {
        kerbona::test::WorkingDirectory cwd;
        // A directory in the file's place can be neither opened nor created, also for root.
        QVERIFY(QDir(cwd.path()).mkdir("KERBONA.SET"));
        Session session;
        SettingsInForce& inForce = session.inForce();
        SettingsDialog options(inForce, savesTo(session));
        options.ensureBuilt();
        kerbona::test::MessageBoxCatcher box;
        const int result = execWith(options, [&] {
            // Armed just before the click, because the message comes up while OK is being handled.
            box.arm();
            QTest::mouseClick(options.okButton, Qt::LeftButton);
        });
        // A failed save does not keep the dialog open: it still closes as accepted, and the
        // message is what tells the user.
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(box.seen, 1);
        QCOMPARE(box.title, QStringLiteral("Kerbona"));
        QCOMPARE(
            box.text,
            QStringLiteral("A beállításokat nem lehet menteni. Valószínűleg írásvédett a lemez."));
        // The attempt to save must leave the directory in place.
        QVERIFY(QFileInfo(cwd.file("KERBONA.SET")).isDir());
    }
};

QTEST_MAIN(OptionsDialog)
#include "tst_options.moc"
