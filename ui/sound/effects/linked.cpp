// Hands the player to the sound front end when it is linked in rather than loaded.
#include "ui/sound/soundplayer.h"

namespace {

const bool linked = (kerbona::ui::useLinkedSoundPlayer(kerbona_sound_player()), true);

}  // namespace
