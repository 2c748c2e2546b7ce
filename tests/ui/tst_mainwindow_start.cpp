// Start-up in-process: the seven windows in their order, the files a first start leaves, errors.
#include <deque>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "app/startup.h"
#include "core/random.h"
#include "data/globals.h"
#include "data/settingsfile.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "ui/aboutdialog.h"
#include "ui/clearlistdialog.h"
#include "ui/gameoverdialog.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/nameentrydialog.h"
#include "ui/screenwarning.h"
#include "ui/settingsdialog.h"

using namespace kerbona;

namespace {

// A constant draw makes the computer's opening predictable, so the tests can name the square where
// it must stand.
class FixedRandom : public core::RandomSource {
public:
    void reseed() override {}
    int draw() override { return 5; }  // the computer opens on (5, 5)
};

// A file that cannot be opened reads as empty, just like a file with no bytes. The callers
// therefore also check the directory listing or the size.
QByteArray contents(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The place where the computer's opening move stands, or an empty string.
QString openingSquare() {
    // Needs ui::Form1 to exist, so it may be called only while an app::Windows object lives. A
    // square counts only if it is latched and also carries the text "1".
    for (const auto& row : ui::Form1->SquareButtons)
        for (ui::SquareButton* s : row)
            if (s->isLatched() && s->text() == QLatin1String("1"))
                return QStringLiteral("%1,%2").arg(s->row()).arg(s->col());
    // Reached when no square carries the first move, as when the player is to open.
    return {};
}

}  // namespace

// Each test changes into its own working directory before anything touches a file, because the
// file names are relative. The windows are declared after the settings and the random source they
// are given, so they are destroyed before them.
class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void theSevenWindowsExistAfterStartAndAreGoneAfter();
    void aFirstStartWritesTheDefaultListAndNoSettings();
    void closingDuringAGameWritesNothing();
    void aShortListFileIsReportedAndTheFirstGameStillStarts();
    void theDialogsMakeTheirControlsOnlyWhenFirstShown();
};

void StartUpTest::theSevenWindowsExistAfterStartAndAreGoneAfter() {
    test::WorkingDirectory cwd;
    data::SettingsInForce inForce;
    FixedRandom random;
    {
        // The inner block ends the windows' life while the test is still running, so the global
        // pointers can be looked at afterwards.
        app::Windows windows(inForce, random);
        QVERIFY(!windows.endProgram());
        QVERIFY(ui::Form1 && ui::Options && ui::ListInput && ui::AboutWindow && ui::GameOverForm &&
                ui::DelHiscoForm && ui::ScreenErr);
        // The first game is set up by construction alone, without an event loop or a visible
        // window.
        QVERIFY(ui::Form1->game().isSetUp());
        QVERIFY(!ui::Form1->isVisible());  // shown by the entry point, once all exist
    }
    // The pointers must be reset and not left dangling, since the next test builds a new set of
    // windows in the same process.
    QVERIFY(!ui::Form1 && !ui::Options && !ui::ListInput && !ui::AboutWindow && !ui::GameOverForm &&
            !ui::DelHiscoForm && !ui::ScreenErr);
}

void StartUpTest::aFirstStartWritesTheDefaultListAndNoSettings() {
    test::WorkingDirectory cwd;
    data::SettingsInForce inForce;
    FixedRandom random;
    app::Windows windows(inForce, random);

    // Hidden files are listed too, so a stray dot file would fail the comparison. The exact list
    // also shows that no settings file was written.
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("HISCORE.DAT")});
    const QByteArray list = contents(QStringLiteral("HISCORE.DAT"));
    // Ten records of 28 bytes; the slices taken below rely on this size.
    QCOMPARE(list.size(), 280);
    for (int place = 1; place <= 10; ++place) {
        const QByteArray rec = list.mid((place - 1) * 28, 28);
        // A length byte of 5, then the five characters "- - -".
        QCOMPARE(rec.left(6), QByteArray("\x05- - -"));
        // The length 4 is given because the bytes contain zeros, at which a plain C string would
        // end.
        QCOMPARE(rec.mid(21, 4), QByteArray("\x01\x0A\x00\x00", 4));
        // The low byte comes first. The casts stop a byte from 0x80 up from being sign-extended:
        // for place 1, 0xE8 | 0x03 << 8 is 232 + 768 = 1000.
        const int score = quint8(rec[26]) | quint8(rec[27]) << 8;
        QCOMPARE(score, 1100 - 100 * place);
    }
    // The built-in settings select the computer's opening.
    QCOMPARE(openingSquare(), QStringLiteral("5,5"));
}

void StartUpTest::closingDuringAGameWritesNothing() {
    test::WorkingDirectory cwd;
    data::SettingsInForce inForce;
    FixedRandom random;
    app::Windows windows(inForce, random);
    // Taken after the windows are built, because in an empty directory their construction writes
    // this file.
    const QByteArray before = contents(QStringLiteral("HISCORE.DAT"));
    const QFileInfo info(QStringLiteral("HISCORE.DAT"));
    const QDateTime modified = info.lastModified();
    // The change time also catches a rewrite with the same bytes, which comparing the contents
    // would miss.
    const auto changed = info.fileTime(QFile::FileMetadataChangeTime);

    ui::Form1->show();
    // The array counts from 0 and the squares from 1. (7, 6) lies two and one away from the
    // computer's (5, 5).
    QTest::mouseClick(ui::Form1->SquareButtons[6][5], Qt::LeftButton);  // (7, 6): a move
    // Firing the timer by hand spares the test a real wait.
    ui::Form1->Timer1->fire();
    // Makes sure a game is really in progress before the window is closed.
    QVERIFY(ui::Form1->game().MoveNo == 2);
    QVERIFY(ui::Form1->close());

    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("HISCORE.DAT")});
    QCOMPARE(contents(QStringLiteral("HISCORE.DAT")), before);
    // A new QFileInfo is needed: the earlier one caches what it read and would repeat the old
    // times.
    QFileInfo after(QStringLiteral("HISCORE.DAT"));
    QCOMPARE(after.lastModified(), modified);
    QCOMPARE(after.fileTime(QFile::FileMetadataChangeTime), changed);
}

void StartUpTest::aShortListFileIsReportedAndTheFirstGameStillStarts() {
    test::WorkingDirectory cwd;
    {
        QFile f(QStringLiteral("HISCORE.DAT"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 100 bytes hold three whole records (84 bytes) and 16 bytes of a fourth, so reading ten
        // runs past the end. The block closes the file before the windows read it.
        f.write(QByteArray(100, '\x03'));
    }
    data::SettingsInForce inForce;
    FixedRandom random;
    test::MessageBoxCatcher box;
    // Armed before the windows are built, since the message comes up during their construction.
    box.arm();
    app::Windows windows(inForce, random);

    QCOMPARE(box.seen, 1);
    QCOMPARE(box.title, QStringLiteral("Kerbona"));
    QCOMPARE(box.text, QStringLiteral("Read beyond end of file"));
    QCOMPARE(openingSquare(), QStringLiteral("5,5"));
    QCOMPARE(QFileInfo(QStringLiteral("HISCORE.DAT")).size(), 280);  // whole again
}

void StartUpTest::theDialogsMakeTheirControlsOnlyWhenFirstShown() {
    test::WorkingDirectory cwd;
    {
        // Stored settings that differ from the built-in ones: the player opens, and a name.
        data::SettingsInForce stored;
        stored.setStartMode(0);
        stored.setDefaultName("Zsófi");
        stored.setRemoveCount(3);
        // Saved through a separate object that is gone before the start, so the values can reach
        // the new settings only through the file.
        QVERIFY(data::SaveSettings(data::kSettingsFileName, data::Settings, stored) !=
                data::SaveResult::CannotSave);
    }
    data::SettingsInForce inForce;
    FixedRandom random;
    app::Windows windows(inForce, random);

    // The creation handlers ran: the settings are in force and the first game follows them.
    QCOMPARE(inForce.startMode(), 0);
    QCOMPARE(inForce.defaultName(), std::string("Zsófi"));
    QVERIFY(ui::Form1->game().isSetUp());
    QCOMPARE(openingSquare(), QString());

    // No dialog has made a control, not even once the main window shows and polishes them.
    const QList<ui::FixedDialog*> dialogs{ui::Options,      ui::ListInput,    ui::AboutWindow,
                                          ui::GameOverForm, ui::DelHiscoForm, ui::ScreenErr};
    ui::Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui::Form1));
    for (ui::FixedDialog* dialog : dialogs) {
        QVERIFY2(!dialog->isBuilt(), qPrintable(dialog->windowTitle()));
        // The search goes through all levels of children, so a nested control would be found too.
        QVERIFY2(dialog->findChildren<QWidget*>().isEmpty(), qPrintable(dialog->windowTitle()));
    }

    // Opened, the settings dialog shows the settings loaded at start.
    bool leftOpen = false;
    test::execWith(
        *ui::Options,
        [&inForce] {
            QVERIFY(ui::Options->isBuilt());
            QVERIFY(ui::Options->RadioPlayer->isChecked());
            QCOMPARE(ui::Options->Edit1->text(), QStringLiteral("Zsófi"));
            QCOMPARE(ui::Options->SpinEdit2->text(), QStringLiteral("3"));
            // The bar stands at 10 * fields - seconds; three fields with the built-in 10 seconds
            // give 20.
            QCOMPARE(ui::Options->TrackBar1->value(), 10 * 3 - inForce.removeInterval());
            ui::Options->BitBtn1->click();
        },
        &leftOpen);
    // False because OK itself closed the dialog.
    QVERIFY(!leftOpen);
    // The score the game gives before the dialog first shows waits for its controls: making them
    // there would come between the two end-of-game sounds.
    ui::GameOverForm->setScore(QStringLiteral("42"));
    QVERIFY(!ui::GameOverForm->isBuilt());
    // Building the controls now must bring in the score set before, both in the label and in its
    // accessible text.
    ui::GameOverForm->ensureBuilt();
    QCOMPARE(ui::GameOverForm->Label2->text(), QStringLiteral("42"));
    QCOMPARE(ui::GameOverForm->Label3->accessibleName(), QStringLiteral("Elért pontszám: 42"));
}

QTEST_MAIN(StartUpTest)
#include "tst_mainwindow_start.moc"
