// The plain-C face of the sound effect player, which lives in a module loaded after start-up.
#pragma once

#include "resources/soundclips.h"

class QWidget;

extern "C" {

// Keeps the sound server's client library off the start path: the window shows first, then the
// module comes in. Only C types cross, so the two sides need not match in more.
struct KerbonaSoundPlayer {
    int version;             // kKerbonaSoundPlayerVersion
    void (*start)();         // opens the sound output in the background, once; never waits
    void (*play)(int clip);  // stops any other clip, starts this one, never waits
    int (*opens)();          // times the sound output was asked for: 0 or 1
};

// The module's one entry point, looked up by this name.
const KerbonaSoundPlayer* kerbona_sound_player();
}

namespace kerbona::ui {

inline constexpr int kKerbonaSoundPlayerVersion = 2;
inline constexpr const char* kSoundPlayerEntry = "kerbona_sound_player";

// The clips, in the order the player numbers them.
using resources::kSoundClipCount;
using resources::kSoundClips;

// A player linked into the program itself (the tests): used instead of loading the module.
void useLinkedSoundPlayer(const KerbonaSoundPlayer* player);

// Loads the module once, from beside the executable or the installed library directory, and
// starts opening the sound output; with none found, or none loadable, sound stays silent. Cheap
// to call again.
void loadSoundPlayer();

// Loads the module once the shown window's first frame is drawn (its first exposure has been
// handled): loading takes a few milliseconds that the first frame need not wait. A clip asked
// for while the output is still opening plays once it is open.
void loadSoundPlayerAfterFirstFrame(QWidget* window);

}  // namespace kerbona::ui
