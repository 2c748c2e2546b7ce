// A game without its sound module: every sound is silence, with no error box and no wait.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include "data/settingsinforce.h"
#include "ui/sound.h"
#include "ui/soundplayer.h"

using kerbona::ui::PlayWave;
using kerbona::ui::soundLog;

namespace {

// Where the game looks for the module, seen from this test's executable.
QStringList modulePlaces() {
    const QDir here(QCoreApplication::applicationDirPath());
    return {here.filePath(QStringLiteral(KERBONA_SOUND_MODULE_NAME)),
            QDir(here.filePath(QStringLiteral("../lib/kerbona")))
                .filePath(QStringLiteral(KERBONA_SOUND_MODULE_NAME))};
}

bool aMessageBoxIsOnView() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            return true;
    }
    return false;
}

}  // namespace

class SoundWithoutModule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // This executable has no player linked in; a module beside it would make the test moot.
        for (const QString& place : modulePlaces())
            QVERIFY2(!QFile::exists(place), qPrintable(place + QStringLiteral(" exists")));
    }

    void everyClipIsSilenceWithNoBoxAndNoWait() {
        kerbona::data::SettingsInForce settings;
        QVERIFY(settings.soundOn());
        for (int round = 0; round < 2; ++round) {
            for (const char* clip : kerbona::ui::kSoundClips) {
                // A box or any other wait would run an event loop inside the call: this timer
                // fires only there, and closes what it finds so that a fault cannot hang.
                bool loopRanInside = false;
                bool boxSeen = false;
                QTimer watch;
                watch.setSingleShot(true);
                connect(&watch, &QTimer::timeout, [&] {
                    loopRanInside = true;
                    boxSeen = aMessageBoxIsOnView();
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        if (auto* box = qobject_cast<QMessageBox*>(w))
                            box->done(0);
                    }
                });
                watch.start(0);
                const int lookups = soundLog().lookups;
                PlayWave(clip, settings);
                QVERIFY2(!loopRanInside, clip);
                QVERIFY2(!boxSeen, clip);
                QVERIFY(!aMessageBoxIsOnView());
                QCOMPARE(soundLog().lookups, lookups + 1);  // the name was taken as a clip
            }
        }
        QCOMPARE(soundLog().started, 0);
        QCOMPARE(soundLog().effectsCreated, 0);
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
            PlayWave(clip, settings);
        QCOMPARE(soundLog().started, 0);
        QCOMPARE(soundLog().effectsCreated, 0);
    }
};

QTEST_MAIN(SoundWithoutModule)
#include "tst_sound_nomodule.moc"
