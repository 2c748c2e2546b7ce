// The sound effects by name: the lookup here, the playing in a module loaded after start-up.
#include "ui/sound/sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "ui/sound/soundplayer.h"

#ifndef KERBONA_SOUND_MODULE
#define KERBONA_SOUND_MODULE "kerbona_sound.so"
#endif
#ifndef KERBONA_SOUND_INSTALL_DIR
#define KERBONA_SOUND_INSTALL_DIR "../lib/kerbona"
#endif

namespace kerbona::ui {

namespace {

SoundObserver* theObserver = nullptr;

struct PlayerSlot {
    const KerbonaSoundPlayer* player = nullptr;
    bool tried = false;
};

PlayerSlot& slot() {
    static PlayerSlot theSlot;
    return theSlot;
}

// Beside the executable in the build tree, then where the install puts it.
const KerbonaSoundPlayer* loadModule() {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& dir :
         {here.path(), here.filePath(QStringLiteral(KERBONA_SOUND_INSTALL_DIR))}) {
        const QString path = QDir(dir).filePath(QStringLiteral(KERBONA_SOUND_MODULE));
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: its output plays until the very end of the process.
        auto* library = new QLibrary(path, QCoreApplication::instance());
        using Entry = const KerbonaSoundPlayer* (*)();
        auto entry = reinterpret_cast<Entry>(library->resolve(kSoundPlayerEntry));
        const KerbonaSoundPlayer* player = entry ? entry() : nullptr;
        if (player && player->version == kKerbonaSoundPlayerVersion)
            return player;
    }
    return nullptr;
}

std::string trimmed(const std::string& name) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t begin = 0, end = name.size();
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    return name.substr(begin, end - begin);
}

bool sameWithoutCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

// Waits for the first exposure of a window; the frame is drawn while that exposure is handled,
// so what is queued from here runs after it.
class AfterFirstFrame : public QObject {
public:
    explicit AfterFirstFrame(QWindow* window) : QObject(window) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, QCoreApplication::instance(), [] { loadSoundPlayer(); });
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void loadSoundPlayerAfterFirstFrame(QWidget* window) {
    // Some platforms expose a window within show(); then the frame is drawn already.
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (handle && !handle->isExposed())
        new AfterFirstFrame(handle);
    else
        QTimer::singleShot(0, QCoreApplication::instance(), [] { loadSoundPlayer(); });
}

void useLinkedSoundPlayer(const KerbonaSoundPlayer* player) {
    slot().player = player;
    slot().tried = true;
}

void loadSoundPlayer() {
    PlayerSlot& s = slot();
    if (s.tried || !QCoreApplication::instance())
        return;
    s.tried = true;
    s.player = loadModule();
    if (s.player)
        s.player->start();
}

void PlayWave(const std::string& name, const data::SettingsInForce& settings) {
    if (!settings.soundOn())
        return;
    if (!QCoreApplication::instance())
        return;
    if (theObserver)
        theObserver->nameLookedUp();
    const std::string clip = trimmed(name);
    int index = kSoundClipCount;
    for (int i = 0; i < kSoundClipCount; ++i) {
        if (sameWithoutCase(clip, kSoundClips[i]))
            index = i;
    }
    if (index == kSoundClipCount)
        return;

    // Asked before the module came in after start-up: bring it in now.
    loadSoundPlayer();
    const KerbonaSoundPlayer* player = slot().player;
    if (!player)
        return;  // no player: silence, as with no audio device
    player->play(index);
    if (theObserver)
        theObserver->clipStarted(QLatin1String(kSoundClips[index]), player->opens());
}

void setSoundObserver(SoundObserver* observer) {
    theObserver = observer;
}

const char* clipName(core::Sound sound) {
    switch (sound) {
        case core::Sound::Bad:
            return "bad";
        case core::Sound::Step:
            return "step";
        case core::Sound::Miss:
            return "MISS";
        case core::Sound::Over:
            return "over";
        case core::Sound::Over2:
            return "OVER2";
    }
    return "";
}

}  // namespace kerbona::ui
