// What the sound effects did in a test: a record kept by an observer this header installs.
#pragma once

#include <QString>
#include <QStringList>

#include "ui/sound/sound.h"

namespace kerbona::test {

struct SoundLog final : ui::SoundObserver {
    QString lastStarted;    // the clip name, e.g. "OVER2"; empty until one starts
    QStringList history;    // every clip started, in order
    int started = 0;        // clips started
    int lookups = 0;        // names looked up (sound on)
    int outputsOpened = 0;  // times the player asked for the sound output

    void nameLookedUp() override { ++lookups; }
    void clipStarted(const QString& clip, int opened) override {
        outputsOpened = opened;
        lastStarted = clip;
        history << clip;
        ++started;
    }
};

// Installed before main, so no sound of the test goes unrecorded.
inline SoundLog theSoundLog;
inline const bool soundLogInstalled = (ui::setSoundObserver(&theSoundLog), true);

inline const SoundLog& soundLog() {
    return theSoundLog;
}

}  // namespace kerbona::test
