// The real game under a private X server, played through XTest as a player plays it: clicks on
// its squares, its shortcut keys, and what its board shows.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace hear {

// The settings file the game starts with, as the game writes it: the built-in values of the
// settings' table but for these.
struct Settings {
    int secondsBetweenRemovals = 10;
    int squaresRemoved = 1;
    bool computerOpens = false;
    bool soundOn = true;
    bool hintsOn = false;  // no white numbers: a free square always looks the same
    bool pictureOn = false;
    std::string bytes() const;
};

enum class Look { Free, Hidden, Taken };

class Game {
public:
    // Starts the game in a fresh folder; pulseServer empty leaves the sound server unset.
    Game(const std::string& exe, const std::string& scratch, const Settings& settings,
         const std::string& pulseServer);
    ~Game();

    // Waits for the main window; true when it came.
    bool awaitWindow(double timeoutMs);
    // Reads X events for this long (new windows, their closing).
    void pump(double ms);
    // Remembers how every square looks now, free; the pointer is moved off the board first.
    void learnFreeSquares();

    double click(int row, int col);  // the time of the release
    double key(const char* keysym, const char* modifier = nullptr);
    // Waits for a dialog window to show, gives it the key, and waits for it to close.
    bool answerDialog(const char* keysym, double timeoutMs);

    std::array<std::array<Look, 10>, 10> board();
    // Waits until the whole board is free again (a new game); false after the timeout.
    bool awaitFreshBoard(double timeoutMs);

    bool running();
    // Ctrl+Q; the status if the game ended within the timeout.
    std::optional<int> quit(double timeoutMs);
    std::string log() const;
    pid_t pid() const { return pid_; }

private:
    void focus(Window w);
    double keyTo(Window w, const char* keysym, const char* modifier);
    std::vector<unsigned long> squarePixels(XImage* image, int row, int col);

    Display* dpy_ = nullptr;
    pid_t pid_ = -1;
    std::string dir_, runtime_;
    Window main_ = None;
    std::vector<Window> dialogs_;
    int originX_ = 0, originY_ = 0;  // the board's top left in the window
    int rootX_ = 0, rootY_ = 0;      // the window's in the root
    std::array<std::array<std::vector<unsigned long>, 10>, 10> free_;
    std::optional<int> status_;
};

}  // namespace hear
