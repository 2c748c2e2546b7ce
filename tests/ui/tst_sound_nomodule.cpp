// A game without its sound module: every sound is silence, with no error box and no wait.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include "data/settingsinforce.h"
#include "soundlog.h"
#include "ui/sound/sound.h"
#include "ui/sound/soundplayer.h"

using kerbona::test::soundLog;
using kerbona::ui::PlayWave;

namespace {

// Where the game looks for the module, seen from this test's executable.
QStringList modulePlaces() {
    const QDir here(QCoreApplication::applicationDirPath());
    return {here.filePath(QStringLiteral(KERBONA_SOUND_MODULE_NAME)),
            QDir(here.filePath(QStringLiteral(KERBONA_SOUND_INSTALL_DIR)))
                .filePath(QStringLiteral(KERBONA_SOUND_MODULE_NAME))};
}

bool aMessageBoxIsOnView() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            return true;
    }
    return false;
}

// Plays a clip and says what happened inside the call. A box or any other wait would run an
// event loop there: the timer fires only in such a loop, and closes what it finds so that a
// fault cannot hang the test.
struct Inside {
    bool loopRan = false;
    bool boxSeen = false;
};
Inside play(const char* clip, const kerbona::data::SettingsInForce& settings) {
    Inside inside;
    QTimer watch;
    watch.setSingleShot(true);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        inside.loopRan = true;
        inside.boxSeen = aMessageBoxIsOnView();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->done(0);
        }
    });
    watch.start(0);
    PlayWave(clip, settings);
    return inside;
}

}  // namespace

class SoundWithoutModule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Only this test puts a module beside itself; a run cut short may have left it there.
        QFile::remove(modulePlaces().first());
        // This executable has no player linked in; a module beside it would make the test moot.
        for (const QString& place : modulePlaces())
            QVERIFY2(!QFile::exists(place), qPrintable(place + QStringLiteral(" exists")));
    }

    void everyClipIsSilenceWithNoBoxAndNoWait() {
        kerbona::data::SettingsInForce settings;
        QVERIFY(settings.soundOn());
        for (int round = 0; round < 2; ++round) {
            for (const char* clip : kerbona::ui::kSoundClips) {
                const int lookups = soundLog().lookups;
                const Inside inside = play(clip, settings);
                QVERIFY2(!inside.loopRan, clip);
                QVERIFY2(!inside.boxSeen, clip);
                QVERIFY(!aMessageBoxIsOnView());
                QCOMPARE(soundLog().lookups, lookups + 1);  // the name was taken as a clip
            }
        }
        QCOMPARE(soundLog().started, 0);
        QCOMPARE(soundLog().outputsOpened, 0);
        QVERIFY(soundLog().lastStarted.isEmpty());
    }

    void aModuleThatAppearsLaterIsNotLoaded() {
        // The search ran at the first sound and found nothing; the game does not look again,
        // so a module put in place afterwards stays unused and the sounds stay silent.
        const QString place = modulePlaces().first();
        QVERIFY(QFile::copy(QStringLiteral(KERBONA_SOUND_MODULE_FILE), place));
        const auto removeIt = qScopeGuard([&] { QFile::remove(place); });
        kerbona::ui::loadSoundPlayer();
        kerbona::data::SettingsInForce settings;
        for (const char* clip : kerbona::ui::kSoundClips)
            QVERIFY2(!play(clip, settings).loopRan, clip);
        QCOMPARE(soundLog().started, 0);
        QCOMPARE(soundLog().outputsOpened, 0);
    }
};

QTEST_MAIN(SoundWithoutModule)
#include "tst_sound_nomodule.moc"
