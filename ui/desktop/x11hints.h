// What a fixed dialog asks of an X11 window manager: a title bar and nothing to press on it.
#pragma once

class QWidget;

namespace kerbona::ui {

// Written at every showing, before the window maps (each opening is a new X11 window to the
// manager, and Qt writes its own hints on it): Motif hints with a title and border only and
// moving as the one function, the EWMH dialog type, and moving as the one allowed action. A
// manager that honours any of them draws no buttons. Does nothing off X11.
void writeNoTitleBarButtonHints(QWidget* dialog);

}  // namespace kerbona::ui
