// The sound module comes in after the window's first frame, not while the window is being shown.
#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QWidget>
#include <QtTest>

#include "ui/sound/soundplayer.h"

namespace {

QString besideTheTest() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(KERBONA_SOUND_MODULE_NAME));
}

// Whether the module at this place is in the process, without loading it.
bool loaded(const QString& place) {
    void* handle = dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

}  // namespace

class SoundAfterFirstFrame : public QObject {
    Q_OBJECT

private slots:
    void theModuleIsLoadedOnlyOnceTheWindowIsDrawn() {
        const QString place = besideTheTest();
        QFile::remove(place);  // a run cut short may have left it
        QVERIFY(QFile::copy(QStringLiteral(KERBONA_SOUND_MODULE_FILE), place));
        const auto removeIt = qScopeGuard([&] { QFile::remove(place); });

        QWidget window;
        window.resize(100, 100);
        window.show();
        kerbona::ui::loadSoundPlayerAfterFirstFrame(&window);
        QVERIFY(!loaded(place));  // not within the showing
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(loaded(place));
    }
};

QTEST_MAIN(SoundAfterFirstFrame)
#include "tst_sound_afterframe.moc"
