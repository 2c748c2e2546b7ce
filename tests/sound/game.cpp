// Starting the game, clicking and pressing keys through XTest, and reading its board.
#include "game.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/settingsfile.h"
#include "recorder.h"

namespace hear {

namespace {

using probekit::ignoreErrors;
using probekit::named;

// The board's place in the client area below the menu bar, and its squares.
constexpr int kClientWidth = 684, kClientHeight = 410;
// Ten squares of 40 make a board of 400 by 400 pixels, which with these offsets ends at 408 and
// 407, inside the client area.
constexpr int kBoardX = 8, kBoardY = 7, kSquare = 40;

// mkdtemp needs a writable, zero-terminated buffer, hence the copy. Failure ends the whole probe,
// as the constructor that calls this could not go on without its directories.
std::string freshDir(const std::string& under, const char* tag) {
    std::string pattern = under + "/" + tag + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return buf.data();
}

}  // namespace

std::string Settings::bytes() const {
    using namespace kerbona::data;
    // Settings not overridden below keep their built-in values, so the file is complete whatever
    // the caller chose.
    SettingsInForce inForce;  // the built-in values, the default name among them
    inForce.setValue(Setting::RemoveInterval, secondsBetweenRemovals);
    inForce.setValue(Setting::RemoveCount, squaresRemoved);
    inForce.setValue(Setting::StartMode, computerOpens ? 1 : 0);
    inForce.setValue(Setting::Sound, soundOn);
    inForce.setValue(Setting::Hints, hintsOn);
    inForce.setValue(Setting::Background, pictureOn);
    const SettingsRecordBytes b = encode(recordFrom(SettingsRecord{}, inForce));
    return std::string(b.begin(), b.end());
}

// The child changes to dir_ before it opens the log and runs exe, so relative paths would be
// looked up from there: scratch and exe should be absolute.
Game::Game(const std::string& exe, const std::string& scratch, const Settings& settings,
           const std::string& pulseServer)
    : dir_(freshDir(scratch, "game")), runtime_(freshDir(scratch, "run")) {
    {
        // The inner block closes the stream, so the settings are on disk before the fork and no
        // unwritten buffer is copied into the child.
        std::ofstream set(dir_ + "/KERBONA.SET", std::ios::binary);
        const std::string b = settings.bytes();
        set.write(b.data(), std::streamsize(b.size()));
    }
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) {
        std::fprintf(stderr, "sound_probe: cannot open the display\n");
        std::exit(1);
    }
    // Xlib's default handler ends the process on an error, and a window can vanish between its
    // event and a request about it.
    XSetErrorHandler(ignoreErrors);
    // Selected and synchronised before the game starts, or the mapping of its first window could
    // be missed and awaitWindow would wait in vain.
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
    // The pointer off the board, so that no square is drawn hovered.
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), 1, 1, CurrentTime);
    XSync(dpy_, False);

    const std::string logFile = dir_ + "/game.log";
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a probe that was killed
        // The exit codes tell the failures apart: 126 when the directory cannot be entered, 127
        // when the program cannot be run. running() picks them up as the game's status.
        if (chdir(dir_.c_str()) != 0)
            _exit(126);
        // An empty runtime directory keeps the game from finding the sockets of the session the
        // probe runs in.
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (pulseServer.empty())
            unsetenv("PULSE_SERVER");
        else
            setenv("PULSE_SERVER", pulseServer.c_str(), 1);
        const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

Game::~Game() {
    // running() also reaps a game that has just ended, so the signal cannot hit a process that
    // took over its number. The waitpid after the kill leaves no zombie.
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (dpy_)
        XCloseDisplay(dpy_);
}

bool Game::running() {
    // A process can be reaped once; after that the stored status answers.
    if (status_)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Death by a signal is stored as a shell shows it: SIGKILL, number 9, gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::string Game::log() const {
    std::ifstream in(dir_ + "/game.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Handles the window events waiting and those that arrive within the given time. It is what keeps
// main_ and dialogs_ current, so loops waiting for either must call it.
void Game::pump(double ms) {
    const double end = nowMs() + ms;
    for (;;) {
        while (XPending(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            // Menus and tooltips bypass the window manager with override_redirect and must not be
            // taken for dialogs.
            if (ev.type == MapNotify && !ev.xmap.override_redirect) {
                // The first window with the right name becomes the main one and stays so; mapping
                // it again does not make it a dialog.
                if (main_ == None && named(dpy_, ev.xmap.window, "Kerbona"))
                    main_ = ev.xmap.window;
                else if (ev.xmap.window != main_)
                    dialogs_.push_back(ev.xmap.window);
            } else if (ev.type == UnmapNotify || ev.type == DestroyNotify) {
                const Window w =
                    ev.type == UnmapNotify ? ev.xunmap.window : ev.xdestroywindow.window;
                // A closing window may be both unmapped and destroyed; the second event then finds
                // nothing to erase.
                dialogs_.erase(std::remove(dialogs_.begin(), dialogs_.end(), w), dialogs_.end());
            }
        }
        const double left = end - nowMs();
        if (left <= 0)
            return;
        pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
        // At least 1 ms, because a remainder such as 0.4 would be cut to 0 and make the loop spin.
        poll(&fd, 1, std::max(1, std::min(20, int(left))));
    }
}

bool Game::awaitWindow(double timeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    // A game that has died ends the wait early instead of using up the timeout.
    while (main_ == None && nowMs() < deadline && running())
        pump(10);
    if (main_ == None)
        return false;
    XWindowAttributes at{};
    XGetWindowAttributes(dpy_, main_, &at);
    // Measured back from the right and bottom edges, so the menu bar's height need not be known:
    // in a window 435 high, 435 - 410 + 7 puts the board at 32.
    originX_ = at.width - kClientWidth + kBoardX;
    originY_ = at.height - kClientHeight + kBoardY;
    Window child = None;
    // The root position is taken once; clicks would miss if the window moved afterwards.
    XTranslateCoordinates(dpy_, main_, DefaultRootWindow(dpy_), 0, 0, &rootX_, &rootY_, &child);
    // No focus yet: Qt passes over a focus given before the window is ready, and would never
    // take the window as active. The first key gives it.
    return true;
}

// Qt takes a window as active only a while after it gets the focus: keys sent before then
// miss its shortcuts. So the focus moves only when it must, and the keys wait for it.
void Game::focus(Window w) {
    Window has = None;
    int revert = 0;
    XGetInputFocus(dpy_, &has, &revert);
    if (has == w)
        return;
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XSync(dpy_, False);
    // Events are handled during the wait, so dialogs_ may differ when this returns.
    pump(300);
}

// Rows and columns count from 1 and the click goes to the middle: column 3 lies 2 * 40 + 20 = 100
// pixels from the board's left edge.
double Game::click(int row, int col) {
    const int x = rootX_ + originX_ + (col - 1) * kSquare + kSquare / 2;
    const int y = rootY_ + originY_ + (row - 1) * kSquare + kSquare / 2;
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XSync(dpy_, False);
    pump(15);  // a press held as briefly as a quick player holds it
    // The time returned is that of the release, when a Qt button reports its click, and not of the
    // press.
    const double at = nowMs();
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XSync(dpy_, False);
    return at;
}

double Game::key(const char* keysym, const char* modifier) {
    return keyTo(main_, keysym, modifier);
}

double Game::keyTo(Window w, const char* keysym, const char* modifier) {
    focus(w);
    // Zero is no valid key code, so it can stand for "no modifier". A modifier goes down before
    // the key and up after it.
    const KeyCode mod = modifier ? XKeysymToKeycode(dpy_, XStringToKeysym(modifier)) : 0;
    const KeyCode code = XKeysymToKeycode(dpy_, XStringToKeysym(keysym));
    if (mod)
        XTestFakeKeyEvent(dpy_, mod, True, CurrentTime);
    // Taken after focus(), so its possible wait of 300 ms does not count in a measured delay.
    const double at = nowMs();
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    if (mod)
        XTestFakeKeyEvent(dpy_, mod, False, CurrentTime);
    XSync(dpy_, False);
    return at;
}

bool Game::answerDialog(const char* keysym, double timeoutMs) {
    // One deadline covers both the opening and the closing of the dialog, the pause in between
    // included.
    const double deadline = nowMs() + timeoutMs;
    while (dialogs_.empty() && nowMs() < deadline)
        pump(10);
    if (dialogs_.empty())
        return false;
    // The newest dialog, on the assumption that it lies on top; its window is kept to recognise
    // its closing.
    const Window dialog = dialogs_.back();
    pump(500);  // mapped, drawn, and taken as active by Qt: ready for keys
    keyTo(dialog, keysym, nullptr);
    while (std::find(dialogs_.begin(), dialogs_.end(), dialog) != dialogs_.end() &&
           nowMs() < deadline)
        pump(10);
    // X passes a closed window's focus to its parent, not to the main window, so later keys need
    // it moved back.
    focus(main_);
    pump(500);  // the main window active again
    // Checked after the last pause, so a dialog that closes slightly late still counts as
    // answered.
    return std::find(dialogs_.begin(), dialogs_.end(), dialog) == dialogs_.end();
}

// The coordinates are relative to an image that begins at the board's corner. The fixed order of
// the pixels lets two squares be compared as vectors.
std::vector<unsigned long> Game::squarePixels(XImage* image, int row, int col) {
    std::vector<unsigned long> px;
    px.reserve(kSquare * kSquare);
    for (int y = 0; y < kSquare; ++y)
        for (int x = 0; x < kSquare; ++x)
            px.push_back(XGetPixel(image, (col - 1) * kSquare + x, (row - 1) * kSquare + y));
    return px;
}

// Must run while the whole board is free and before board() is used, which compares against these
// samples. The pointer is moved away and given time, so no hovered square is learnt.
void Game::learnFreeSquares() {
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), 1, 1, CurrentTime);
    XSync(dpy_, False);
    pump(100);
    XImage* image =
        XGetImage(dpy_, main_, originX_, originY_, 10 * kSquare, 10 * kSquare, AllPlanes, ZPixmap);
    // A sample is kept for each square, since a background picture makes free squares differ from
    // one another.
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c)
            free_[r - 1][c - 1] = squarePixels(image, r, c);
    XDestroyImage(image);
}

std::array<std::array<Look, 10>, 10> Game::board() {
    std::array<std::array<Look, 10>, 10> looks{};
    XImage* image =
        XGetImage(dpy_, main_, originX_, originY_, 10 * kSquare, 10 * kSquare, AllPlanes, ZPixmap);
    if (!image)
        return looks;
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c) {
            const std::vector<unsigned long> px = squarePixels(image, r, c);
            Look& l = looks[r - 1][c - 1];
            // Free is tested first, because a free square without a picture may be a single colour
            // too and would pass for hidden. The match is exact, so a hovered free square does not
            // count as free.
            if (px == free_[r - 1][c - 1])
                l = Look::Free;
            else if (std::all_of(px.begin(), px.end(), [&](unsigned long p) { return p == px[0]; }))
                l = Look::Hidden;
            else
                l = Look::Taken;
        }
    }
    XDestroyImage(image);
    return looks;
}

// Depends on the samples of learnFreeSquares and takes a new image of the board on each round.
bool Game::awaitFreshBoard(double timeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    while (nowMs() < deadline) {
        int notFree = 0;
        for (const auto& row : board())
            notFree +=
                int(std::count_if(row.begin(), row.end(), [](Look l) { return l != Look::Free; }));
        if (notFree <= 1)  // the square under the pointer is drawn hovered
            return true;
        pump(10);
    }
    return false;
}

std::optional<int> Game::quit(double timeoutMs) {
    focus(main_);
    key("q", "Control_L");
    const double deadline = nowMs() + timeoutMs;
    while (running() && nowMs() < deadline)
        usleep(2000);
    // Still empty when the game outlived the timeout; the destructor then kills it.
    return status_;
}

}  // namespace hear
