// The sound effects: one QSoundEffect per embedded clip, made on the clip's first use.
#include "ui/sound.h"

#include <array>

#include <QCoreApplication>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace kerbona::ui {

namespace {

// Plays a clip by name: PlayWave trims the name, matches it against this table without regard to
// case, and uses the index found to pick the effect to start. Effects are built on demand and kept
// in one Player, while one SoundLog counts what happened. With sound off or no application object,
// a call returns before touching either.
constexpr std::array<const char*, 5> kClips = {"BAD", "MISS", "OVER", "OVER2", "STEP"};

SoundLog& theSoundLog() {
    static SoundLog theLog;
    return theLog;
}

// The effects live as children of the application object, so they go before Qt's audio does.
struct Player {
    QPointer<QObject> owner;
    std::array<QPointer<QSoundEffect>, kClips.size()> effects;
};

Player& player() {
    static Player thePlayer;
    return thePlayer;
}

QSoundEffect* effect(std::size_t index) {
    Player& p = player();
    // The QPointer turns null when the application object deletes its children, so a later
    // application gets a fresh owner and fresh effects.
    if (!p.owner) {
        p.owner = new QObject(QCoreApplication::instance());
        p.effects = {};
    }
    if (!p.effects[index]) {
        auto* e = new QSoundEffect(p.owner);
        e->setSource(QUrl(QStringLiteral("qrc:/sounds/%1.wav").arg(QLatin1String(kClips[index]))));
        p.effects[index] = e;
        ++theSoundLog().effectsCreated;
    }
    return p.effects[index];
}

std::string trimmed(const std::string& name) {
    // Without the cast, bytes above 127 would be negative where char is signed, and would count as
    // blank.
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
    // Both must end together: "OVER" against "OVER2" stops at i = 4 with '2' left over, so it is
    // no match.
    return i == a.size() && b[i] == '\0';
}

}  // namespace

void PlayWave(const std::string& name, const data::SettingsInForce& settings) {
    if (!settings.soundOn())
        return;
    if (!QCoreApplication::instance())
        return;
    ++theSoundLog().lookups;
    const std::string clip = trimmed(name);
    // The table's size, 5, stands for no match.
    std::size_t index = kClips.size();
    for (std::size_t i = 0; i < kClips.size(); ++i) {
        if (sameWithoutCase(clip, kClips[i]))
            index = i;
    }
    if (index == kClips.size())
        return;

    QSoundEffect* chosen = effect(index);
    // The chosen effect is stopped too, so asking again for a clip still playing restarts it.
    for (const auto& other : player().effects) {
        if (other)
            other->stop();
    }
    // Never wait on isPlaying(): with no audio device it stays true for ever.
    chosen->play();
    theSoundLog().lastStarted = QLatin1String(kClips[index]);
    theSoundLog().history << theSoundLog().lastStarted;
    ++theSoundLog().started;
}

const SoundLog& soundLog() {
    return theSoundLog();
}

}  // namespace kerbona::ui
