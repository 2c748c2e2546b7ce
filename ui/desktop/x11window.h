// What the game asks of the X11 server and its window manager about one window of its own.
#pragma once

#include <optional>

#include <QMargins>
#include <QPoint>

class QWidget;

namespace kerbona::ui::x11 {

// On Qt's X11 platform.
bool active();

// A window manager runs on the game's display: one that announces itself as the EWMH says, or
// holds the ICCCM manager selection of the screen.
bool managerRuns();

// The manager says it writes the frame it draws on each window (_NET_FRAME_EXTENTS).
bool managerWritesFrames();

// Asks the window manager for the frame it will draw around the window (its hints written
// first), and does not wait: a manager that answers writes it on the window, for knownFrame().
// False where the manager does not take the question.
bool requestFrame(QWidget* window);

// The X event (an xcb_generic_event_t) is the manager writing the window's frame.
bool isFrameWritten(const void* event, const QWidget* window);

// The frame the manager last gave the window, answered or drawn, in device pixels; none yet.
// Only the server is asked, never the manager, so it does not wait on one.
std::optional<QMargins> knownFrame(QWidget* window);

// Where the window's client area stands on the root, in device pixels, once the manager has
// fitted it into its frame as the frame it told says; none while it has not yet (a manager may
// first put the window a little off inside the frame, then where it belongs). A window with no
// frame window around it stands where it is. Only the server is asked.
std::optional<QPoint> positionInFrame(QWidget* window, QMargins frame);

// The X event (an xcb_generic_event_t) is a change of the window's place or size.
bool isConfigured(const void* event, const QWidget* window);

// Some managers take a fixed window whose size times its resize step reaches the screen's for a
// full-screen one (Qt gives every window a step of one logical pixel, two device pixels at
// 200 %). For such a window, call before it maps: the server is held while Qt maps it, and
// mappedWithoutResizeStep() drops the step from the size hints and lets the manager go on.
bool holdForResizeStep(QWidget* window);
void mappedWithoutResizeStep(QWidget* window);

// Maps the window again: a minimised window asks its manager to show it so.
void mapAgain(QWidget* window);

}  // namespace kerbona::ui::x11
