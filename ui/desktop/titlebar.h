// The game's own title bar, for platforms where the window system draws none that keeps to a
// window's buttons: on Wayland, where a compositor may leave the decoration to the client and
// Qt's decoration always offers minimise, maximise and close.
#pragma once

class QWidget;

namespace kerbona::ui {

// The buttons a window's title bar offers.
enum class TitleButtons { None, Close, MinimiseAndClose };

// The height of the game's own title bar, in logical pixels.
constexpr int kOwnTitleBarHeight = 20;

// True where the game's windows carry their own title bar (the Wayland platform).
bool drawsOwnTitleBars();

// On Wayland, draws the window's title bar itself, with only these buttons, and a thin outline
// around the window: Qt's decoration is switched off, and the window grows by the bar's height,
// its contents moved down below it. Called once, before the window first shows; does nothing
// elsewhere.
void giveOwnTitleBar(QWidget* window, TitleButtons buttons);

}  // namespace kerbona::ui
