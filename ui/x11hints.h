// What a fixed dialog asks of an X11 window manager: a title bar and nothing to press on it.
#pragma once

class QWidget;

namespace kerbona::ui {

// From the dialog's first showing on, before it is mapped: Motif hints with a title and border
// only and moving as the one function, the EWMH dialog type, and moving as the one allowed
// action. A manager that honours any of them draws no buttons. Does nothing off X11.
void askForNoTitleBarButtons(QWidget* dialog);

}  // namespace kerbona::ui
