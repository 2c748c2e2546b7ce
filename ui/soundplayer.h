// The plain-C face of the sound effect player, which lives in a module loaded after start-up.
#pragma once

#include "resources/soundclips.h"

class QWidget;

extern "C" {

// Keeps Qt Multimedia (and PulseAudio with its codecs) off the start path: the window shows
// first, then the module comes in. Only C types cross, so the two sides need not match in more.
struct KerbonaSoundPlayer {
    int version;              // kKerbonaSoundPlayerVersion
    void (*play)(int clip);   // stops any other clip, starts this one, never waits
    int (*effectsCreated)();  // sound effects made so far
};

// The module's one entry point, looked up by this name.
const KerbonaSoundPlayer* kerbona_sound_player();
}

namespace kerbona::ui {

inline constexpr int kKerbonaSoundPlayerVersion = 1;
inline constexpr const char* kSoundPlayerEntry = "kerbona_sound_player";

// The clips, in the order the player numbers them.
using resources::kSoundClipCount;
using resources::kSoundClips;

// A player linked into the program itself (the tests): used instead of loading the module.
void useLinkedSoundPlayer(const KerbonaSoundPlayer* player);

// Loads the module once, from beside the executable or the installed library directory; with
// none found, or none loadable, sound stays silent. Cheap to call again.
void loadSoundPlayer();

// Loads the module once the shown window's first frame is drawn (its first exposure has been
// handled): loading takes a few milliseconds that the first frame need not wait.
void loadSoundPlayerAfterFirstFrame(QWidget* window);

}  // namespace kerbona::ui
