// The sound effect player: one QSoundEffect per embedded clip, made on the clip's first use.
#include <array>

#include <QCoreApplication>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "ui/soundplayer.h"

namespace {

using kerbona::ui::kSoundClipCount;
using kerbona::ui::kSoundClips;

// The effects live as children of the application object, so they go before Qt's audio does.
struct Effects {
    QPointer<QObject> owner;
    std::array<QPointer<QSoundEffect>, kSoundClipCount> effects;
    int created = 0;
};

Effects& effects() {
    static Effects theEffects;
    return theEffects;
}

QSoundEffect* effect(int index) {
    Effects& e = effects();
    if (!e.owner) {
        e.owner = new QObject(QCoreApplication::instance());
        e.effects = {};
    }
    if (!e.effects[index]) {
        auto* made = new QSoundEffect(e.owner);
        made->setSource(
            QUrl(QStringLiteral("qrc:/sounds/%1.wav").arg(QLatin1String(kSoundClips[index]))));
        e.effects[index] = made;
        ++e.created;
    }
    return e.effects[index];
}

void play(int clip) {
    if (clip < 0 || clip >= kSoundClipCount || !QCoreApplication::instance())
        return;
    QSoundEffect* chosen = effect(clip);
    for (const auto& other : effects().effects) {
        if (other)
            other->stop();
    }
    // Never wait on isPlaying(): with no audio device it stays true for ever.
    chosen->play();
}

int effectsCreated() {
    return effects().created;
}

}  // namespace

extern "C" const KerbonaSoundPlayer* kerbona_sound_player() {
    static const KerbonaSoundPlayer player{kerbona::ui::kKerbonaSoundPlayerVersion, &play,
                                           &effectsCreated};
    return &player;
}
