// The five sound effects, played by name from the embedded clips.
//
// ui/sound/: the sound effects: a clip by name, and in effects/ its player, a module of its own.
// Uses nothing else of ui/.
#pragma once

#include <string>

#include <QString>

#include "core/window.h"
#include "data/settingsinforce.h"

namespace kerbona::ui {

// Plays BAD, MISS, OVER, OVER2 or STEP (any case, blanks and control characters around the name
// ignored) when sound is on; starting one stops any other. Never waits, never reports.
void PlayWave(const std::string& name, const data::SettingsInForce& settings);

// The name each of the game's sounds is played by.
const char* clipName(core::Sound sound);

// A watcher of the sound effects, which only a test installs: the game keeps no record of them.
class SoundObserver {
public:
    virtual ~SoundObserver() = default;
    virtual void nameLookedUp() {}  // sound being on
    // A clip was handed to the player, which has asked for the sound output outputsOpened times.
    virtual void clipStarted(const QString& clip, int outputsOpened) = 0;
};
// nullptr removes it. The observer must outlive the sounds it watches.
void setSoundObserver(SoundObserver* observer);

}  // namespace kerbona::ui
