// Where the game's windows open, and how they behave towards the window manager.
//
// ui/desktop/: what the game asks of the X11 server, the window manager and the Wayland compositor:
// placing windows, their hints and title bars. Uses ui/base/ only.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace kerbona::ui {

// When a window is put in the middle of its screen.
enum class Centring { WhenFirstShown, EveryTimeShown };

// What the title bar of a window offers.
enum class TitleBar { AsItsFlagsSay, NoButtons };

// The screen a window of the game belongs on: the main window's once it is on view, else the
// primary screen (the small-screen warning comes before the main window).
QScreen* gameScreen(QWidget* window);

// Centres the window's outer frame, the one the window manager gives it, on the game's screen,
// placed before the window maps with the frame the manager said it will draw (asked ahead; see
// awaitFrame) or, where it has not said, with the last frame it drew, put right once drawn; no
// part of the frame off the screen's free area unless the window is larger than that area. Once the
// window could have been moved by the player it is never moved again until its next showing (and
// only then when that showing centres it).
//
// A window with no title-bar buttons carries the hints that ask for none at every showing, and
// is restored at once, with the main window, when it ends up minimised all the same. Where no
// window manager runs, each window takes the input focus when it shows and gives it back when it
// is hidden, as a manager would.
void placeOnScreen(QWidget* window, Centring when, TitleBar titleBar = TitleBar::AsItsFlagsSay);

// Where a client area of this size goes, in logical pixels, for its outer frame to stand centred
// on the area (client, frame and area in device pixels, `ratio` of them to a logical pixel):
// wholly inside the area when it fits, as near the centre as the logical grid allows.
QPoint centredClientPosition(QRect area, QSize client, QMargins frame, qreal ratio);

// Asks the manager now for the frame it will draw around the window at its first showing, so
// that showing finds the answer on the window (the main window, before it shows; its dialogs are
// asked once it is on view).
void askFrameAhead(QWidget* window);

// Before the window shows: where the manager was asked for its frame and has not answered yet,
// runs the event loop (timers, drawing; no input) until it answers or has had its time, so the
// window maps where it belongs. A manager that never answers costs this once a run.
void awaitFrame(QWidget* window);

// For a window that settles its size in its own show handler: placeOnScreen() leaves the
// placing to the placeNow() it calls after that.
void placeFromShowHandler(QWidget* window);
void placeNow(QWidget* window);

}  // namespace kerbona::ui
