// The five sound effects, played by name from the embedded clips.
#pragma once

#include <string>

#include <QString>
#include <QStringList>

#include "data/settingsinforce.h"

namespace kerbona::ui {

// Plays BAD, MISS, OVER, OVER2 or STEP (any case, blanks and control characters around the name
// ignored) when sound is on; starting one stops any other. Never waits, never reports.
void PlayWave(const std::string& name, const data::SettingsInForce& settings);

// What the sound player has done so far, for the tests: no audio device is needed to see it.
struct SoundLog {
    QString lastStarted;  // the clip name, e.g. "OVER2"; empty until one starts
    QStringList history;  // every clip started, in order
    int started = 0;      // clips started
    int lookups = 0;      // names looked up (sound on)
    int effectsCreated = 0;
};
const SoundLog& soundLog();

}  // namespace kerbona::ui
