// How the game's process ends once Qt's application exists.
#pragma once

namespace kerbona::app {

// Writes out what is buffered for standard output and error and ends the process with this
// status at once, leaving Qt's application, its platform connection and the sound system as
// they are. Their teardown can hang for ever: Qt's Wayland client waits for its event thread to
// stop while that thread waits in wl_display_read_events for a read prepared elsewhere that is
// never finished, and the sound system waits on the sound server. The game saves nothing at its
// end, so nothing is lost.
[[noreturn]] void endProcess(int status);

}  // namespace kerbona::app
