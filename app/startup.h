// The seven windows, created once in their fixed order and kept until the program ends.
#pragma once

#include "core/random.h"
#include "data/settingsinforce.h"

namespace kerbona::app {

// Each window is stored in its global before its creation handler runs, because the handlers
// reach the others through them: the settings dialog's handler starts the first game on Form1,
// and that game reads its settings. The best results are loaded (Form1) before the first game
// writes them back (Options). An error in a handler is shown and start-up goes on.
class Windows {
public:
    Windows(data::SettingsInForce& inForce, core::RandomSource& random);
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // The small-screen warning was answered "&Nem": the main window is never shown.
    bool endProgram() const { return endProgram_; }

private:
    bool endProgram_ = false;
};

}  // namespace kerbona::app
