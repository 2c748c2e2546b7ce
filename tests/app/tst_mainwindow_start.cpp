// Start-up in-process: the seven windows in their order, the files a first start leaves, errors.
#include <deque>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

#include "app/session.h"
#include "core/random.h"
#include "data/settingsfile.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "ui/windows/aboutdialog.h"
#include "ui/windows/clearlistdialog.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/mainwindow.h"
#include "ui/windows/nameentrydialog.h"
#include "ui/windows/screenwarning.h"
#include "ui/windows/settingsdialog.h"

using namespace kerbona;

namespace {

// Every draw gives the same number and reseeding is ignored, so the opening move can be compared
// with a fixed square. Each test declares the generator before the session, so it outlives the
// session that was handed it.
class FixedRandom : public core::RandomSource {
public:
    void reseed() override {}
    int draw() override { return 5; }  // the computer opens on (5, 5)
};

// A file that cannot be opened gives an empty array, just as an empty file does, so the callers
// also check the folder's listing.
QByteArray contents(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The place where the computer's opening move stands, or an empty string.
QString openingSquare(const app::Session& session) {
    for (const auto& row : session.windows().main->squareButtons)
        for (ui::SquareButton* s : row)
            if (s->isLatched() && s->text() == QLatin1String("1"))
                return QStringLiteral("%1,%2").arg(s->row()).arg(s->col());
    // When the player is to open, no square carries the latched "1" at this point, and the caller
    // compares with an empty string.
    return {};
}

}  // namespace

// Each test sets up its own working directory before its session, because the game's files are
// looked up by relative name.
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
    FixedRandom random;
    // A QPointer turns null when its widget is destroyed, so the list can outlive the session and
    // show that the windows are gone without touching freed memory.
    QList<QPointer<QWidget>> made;
    {
        app::Session session;
        session.start(random);
        QVERIFY(!session.endProgram());
        const app::Windows& w = session.windows();
        // The pointers must be copied inside this block: w refers into the session and ends with
        // it.
        made = {w.main, w.settings, w.nameEntry, w.about, w.gameOver, w.clearList, w.screenWarning};
        for (const QPointer<QWidget>& window : made)
            QVERIFY(window);
        QVERIFY(w.main->game().isSetUp());
        QVERIFY(!w.main->isVisible());  // shown by the entry point, once all exist
    }
    for (const QPointer<QWidget>& window : made)
        QVERIFY(!window);
}

void StartUpTest::aFirstStartWritesTheDefaultListAndNoSettings() {
    test::WorkingDirectory cwd;
    FixedRandom random;
    app::Session session;
    session.start(random);

    // Hidden files are listed too, so a leftover whose name begins with a dot would fail the
    // comparison.
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("HISCORE.DAT")});
    const QByteArray list = contents(QStringLiteral("HISCORE.DAT"));
    // Ten records of 28 bytes each.
    QCOMPARE(list.size(), 280);
    for (int place = 1; place <= 10; ++place) {
        // Place 3, for example, starts at byte 56.
        const QByteArray rec = list.mid((place - 1) * 28, 28);
        // The name is stored with its length first: the byte 5, then the five characters of "- -
        // -".
        QCOMPARE(rec.left(6), QByteArray("\x05- - -"));
        // The length 4 is given because the bytes hold zeros, at which a plain string literal
        // would end.
        QCOMPARE(rec.mid(21, 4), QByteArray("\x01\x0A\x00\x00", 4));
        // The score is stored low byte first. Place 1 holds E8 03, which is 232 + 3 * 256 = 1000.
        // Without the casts to quint8, bytes from 128 up could turn negative.
        const int score = quint8(rec[26]) | quint8(rec[27]) << 8;
        QCOMPARE(score, 1100 - 100 * place);
    }
    // The built-in settings select the computer's opening.
    QCOMPARE(openingSquare(session), QStringLiteral("5,5"));
}

void StartUpTest::closingDuringAGameWritesNothing() {
    test::WorkingDirectory cwd;
    FixedRandom random;
    app::Session session;
    session.start(random);
    // The state to compare with is taken after start(), since the start itself writes the list.
    const QByteArray before = contents(QStringLiteral("HISCORE.DAT"));
    const QFileInfo info(QStringLiteral("HISCORE.DAT"));
    const QDateTime modified = info.lastModified();
    // The metadata change time also moves when a file is rewritten and its modification time is
    // then put back.
    const auto changed = info.fileTime(QFile::FileMetadataChangeTime);

    ui::MainWindow* form = session.windows().main;
    form->show();
    QTest::mouseClick(form->squareButtons[6][5], Qt::LeftButton);  // (7, 6): a move
    form->clockTimer->fire();
    // Makes sure that the click counted as a move, so that the window really closes during a game.
    QVERIFY(form->game().moveNumber() == 2);
    QVERIFY(form->close());

    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("HISCORE.DAT")});
    QCOMPARE(contents(QStringLiteral("HISCORE.DAT")), before);
    // A new object is needed, as a QFileInfo can keep the values it has already read.
    QFileInfo after(QStringLiteral("HISCORE.DAT"));
    QCOMPARE(after.lastModified(), modified);
    QCOMPARE(after.fileTime(QFile::FileMetadataChangeTime), changed);
}

void StartUpTest::aShortListFileIsReportedAndTheFirstGameStillStarts() {
    test::WorkingDirectory cwd;
    {
        QFile f(QStringLiteral("HISCORE.DAT"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 100 bytes are three whole records (84 bytes) and 16 bytes of a fourth. The block closes
        // the file before the session reads it.
        f.write(QByteArray(100, '\x03'));
    }
    FixedRandom random;
    app::Session session;
    test::MessageBoxCatcher box;
    // The catcher is armed first because the message appears while start() is still running.
    box.arm();
    session.start(random);

    QCOMPARE(box.seen, 1);
    QCOMPARE(box.title, QStringLiteral("Kerbona"));
    QCOMPARE(box.text, QStringLiteral("Read beyond end of file"));
    QCOMPARE(openingSquare(session), QStringLiteral("5,5"));
    QCOMPARE(QFileInfo(QStringLiteral("HISCORE.DAT")).size(), 280);  // whole again
}

void StartUpTest::theDialogsMakeTheirControlsOnlyWhenFirstShown() {
    test::WorkingDirectory cwd;
    {
        // Stored settings that differ from the built-in ones: the player opens, and a name.
        app::Session stored;
        stored.inForce().setStartMode(0);
        stored.inForce().setDefaultName("Zsófi");
        stored.inForce().setRemoveCount(3);
        QVERIFY(stored.saveSettings() != data::SaveResult::CannotSave);
    }
    FixedRandom random;
    app::Session session;
    // Taken before start(), so the checks below show that the stored values arrive in this same
    // object.
    data::SettingsInForce& inForce = session.inForce();
    session.start(random);

    // The creation handlers ran: the settings are in force and the first game follows them.
    QCOMPARE(inForce.startMode(), 0);
    QCOMPARE(inForce.defaultName(), std::string("Zsófi"));
    QVERIFY(session.windows().main->game().isSetUp());
    QCOMPARE(openingSquare(session), QString());

    // No dialog has made a control, not even once the main window shows and polishes them.
    const app::Windows& w = session.windows();
    const QList<ui::FixedDialog*> dialogs{w.settings, w.nameEntry, w.about,
                                          w.gameOver, w.clearList, w.screenWarning};
    session.windows().main->show();
    QVERIFY(QTest::qWaitForWindowExposed(session.windows().main));
    for (ui::FixedDialog* dialog : dialogs) {
        QVERIFY2(!dialog->isBuilt(), qPrintable(dialog->windowTitle()));
        // The search goes through all levels of children, so a nested control would be found as
        // well.
        QVERIFY2(dialog->findChildren<QWidget*>().isEmpty(), qPrintable(dialog->windowTitle()));
    }

    // Opened, the settings dialog shows the settings loaded at start.
    bool leftOpen = false;
    test::execWith(
        *w.settings,
        [&inForce, &w] {
            QVERIFY(w.settings->isBuilt());
            QVERIFY(w.settings->playerFirstRadio->isChecked());
            QCOMPARE(w.settings->defaultNameEdit->text(), QStringLiteral("Zsófi"));
            QCOMPARE(w.settings->removalCountBox->text(), QStringLiteral("3"));
            // The slider runs against the interval: an interval of 7 seconds would put it at 23.
            QCOMPARE(w.settings->difficultySlider->value(), 10 * 3 - inForce.removeInterval());
            w.settings->okButton->click();
        },
        &leftOpen);
    QVERIFY(!leftOpen);
    // The score the game gives before the dialog first shows waits for its controls: making them
    // there would come between the two end-of-game sounds.
    w.gameOver->setScore(QStringLiteral("42"));
    QVERIFY(!w.gameOver->isBuilt());
    // Building the controls has to hand them the score that was set earlier.
    w.gameOver->ensureBuilt();
    QCOMPARE(w.gameOver->scoreShadowLabel->text(), QStringLiteral("42"));
    QCOMPARE(w.gameOver->scoreLabel->accessibleName(), QStringLiteral("Elért pontszám: 42"));
}

// The class with Q_OBJECT stands in this source file, so its moc output has to be included here.
QTEST_MAIN(StartUpTest)
#include "tst_mainwindow_start.moc"
