// What the game asks of the X11 server and its window manager about one window of its own.
#pragma once

#include <optional>

#include <QMargins>

class QWidget;

namespace kerbona::ui::x11 {

// On Qt's X11 platform.
bool active();

// A window manager runs on the game's display: one that announces itself as the EWMH says, or
// holds the ICCCM manager selection of the screen.
bool managerRuns();

// The frame the window manager will draw around the window, in device pixels, asked of it
// before the window maps (with the hints already written); none where the manager cannot say.
std::optional<QMargins> frameBeforeMapping(QWidget* window);

}  // namespace kerbona::ui::x11
