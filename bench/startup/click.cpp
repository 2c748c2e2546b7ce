// Times a click on a board square from outside: XTest release to the clicked square redrawn.
//
// Usage: click_probe CLICKS GAME [GAME_TITLE]     (title "Kerbona")
// The game starts as a player starts it, in a fresh working directory and XDG_RUNTIME_DIR, and
// is left to settle after its first frame. Then the mouse clicks, in turn, two neighbouring
// squares in the middle of the board. Neighbours are never a knight's move apart, so after the
// first two clicks (either may be the knight's move from where the computer put it) every click
// is refused, and a refused click is answered all the same: the game presses the clicked square
// and releases it again, and presses the knight's, so both are redrawn. If the knight came to
// one of the two, every other click is on the knight itself, which is answered the same way.
// The first four clicks, with the hints a move brings, are not measured.
//
// Each click is pressed, and its press drawn and settled, before the release is sent; the clock
// runs from sending the release to the damage (XDamage, one report per rectangle drawn) that
// covers the whole square. Two figures come of it. Qt redraws a released button at once, before
// it tells anyone of the click: that is the first repaint of the square. The game's answer is
// drawn on the next pass of the event loop: that is the second. The figures are the median and
// the 90th percentile over the clicks.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "probekit.h"

namespace {

using probekit::freshDir;
using probekit::ignoreErrors;
using probekit::named;
using probekit::nowMs;
using probekit::quantile;

// The board's place in the client area below the menu bar, and its squares.
constexpr int kClientWidth = 684, kClientHeight = 410;
constexpr int kBoardX = 8, kBoardY = 7, kSquare = 40;

constexpr int kWarmUpClicks = 4;
constexpr double kStartTimeoutMs = 30000;
constexpr double kRepaintTimeoutMs = 2000;  // a square the game removed meanwhile is never redrawn
constexpr int kLostClicksAllowed = 5;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "click_probe: %s\n", what.c_str());
    std::exit(1);
}

// The game under the mouse: its window, and what it draws into it.
class Game {
public:
    Game(Display* dpy, int damageEvent, pid_t pid)
        : dpy_(dpy), damageEvent_(damageEvent), pid_(pid) {}

    // Waits for the window of this title to be mapped, then watches what is drawn into it.
    void awaitWindow(const char* title) {
        const double deadline = nowMs() + kStartTimeoutMs;
        while (window_ == None) {
            XEvent ev;
            if (!next(ev, deadline))
                fail("the game's window did not appear within 30 s");
            if (ev.type == MapNotify && named(dpy_, ev.xmap.window, title))
                window_ = ev.xmap.window;
        }
        XDamageCreate(dpy_, window_, XDamageReportRawRectangles);
        XSync(dpy_, False);
    }

    // Reads what is drawn until the deadline, or until onRect, given each rectangle drawn and
    // the time it was read, returns true (then true).
    bool pump(double deadline, const std::function<bool(const XRectangle&, double)>& onRect) {
        XEvent ev;
        while (next(ev, deadline)) {
            if (ev.type != damageEvent_ + XDamageNotify)
                continue;
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(ev);
            if (d.drawable == window_ && onRect(d.area, nowMs()))
                return true;
        }
        return false;
    }

    // Returns once nothing has been drawn for quietMs, or after maxMs in any case.
    void settle(double quietMs, double maxMs) {
        const double end = nowMs() + maxMs;
        while (nowMs() < end && pump(std::min(end, nowMs() + quietMs),
                                     [](const XRectangle&, double) { return true; })) {
        }
    }

    Window window() const { return window_; }

private:
    // The next event, or false at the deadline; the game ending fails the probe.
    bool next(XEvent& ev, double deadline) {
        while (!XPending(dpy_)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                fail("the game ended under the probe");
            const double left = deadline - nowMs();
            if (left <= 0)
                return false;
            pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&fd, 1, std::min(50, int(std::ceil(left))));
        }
        XNextEvent(dpy_, &ev);
        return true;
    }

    Display* dpy_;
    int damageEvent_;
    pid_t pid_;
    Window window_ = None;
};

struct Square {
    int x, y;  // in the window
    bool coveredBy(Region region) const {
        return XRectInRegion(region, x, y, kSquare, kSquare) == RectangleIn;
    }
};

struct Click {
    double firstMs = -1;   // to Qt's own repaint of the released square
    double answerMs = -1;  // to the game's answer drawn over it
};

class Mouse {
public:
    Mouse(Display* dpy, Game& game) : dpy_(dpy), game_(game) {
        Window child = None;
        XTranslateCoordinates(dpy_, game_.window(), DefaultRootWindow(dpy_), 0, 0, &rootX_, &rootY_,
                              &child);
    }

    // One click, timed from the release; a time left negative was never seen.
    Click click(const Square& s) {
        XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), rootX_ + s.x + kSquare / 2,
                             rootY_ + s.y + kSquare / 2, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
        XSync(dpy_, False);
        // The press is drawn too (the square goes down): let it be drawn and done with first.
        Click c;
        if (!awaitCover(s, nowMs() + kRepaintTimeoutMs, [](double) { return true; }))
            return release(c);
        game_.settle(30, 1000);

        const double start = nowMs();
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
        XSync(dpy_, False);
        const double deadline = nowMs() + kRepaintTimeoutMs;
        int covers = 0;
        awaitCover(s, deadline, [&](double at) {
            (++covers == 1 ? c.firstMs : c.answerMs) = at - start;
            return covers == 2;
        });
        // Whatever else the click draws is drawn before the next one.
        game_.settle(50, 1000);
        return c;
    }

private:
    Click release(Click c) {
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
        XSync(dpy_, False);
        game_.settle(50, 1000);
        return c;
    }

    // Gathers the rectangles drawn until they cover the square, tells done the time, and starts
    // gathering again until done says enough (then true) or the deadline passes.
    bool awaitCover(const Square& s, double deadline, const std::function<bool(double)>& done) {
        Region drawn = XCreateRegion();
        const bool seen = game_.pump(deadline, [&](const XRectangle& r, double at) {
            XRectangle copy = r;
            XUnionRectWithRegion(&copy, drawn, drawn);
            if (!s.coveredBy(drawn))
                return false;
            XDestroyRegion(drawn);
            drawn = XCreateRegion();
            return done(at);
        });
        XDestroyRegion(drawn);
        return seen;
    }

    Display* dpy_;
    Game& game_;
    int rootX_ = 0, rootY_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s CLICKS GAME [GAME_TITLE]\n", argv[0]);
        return 2;
    }
    const int clicks = std::max(1, std::atoi(argv[1]));
    const char* exe = argv[2];
    const char* title = argc == 4 ? argv[3] : "Kerbona";

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        fail("cannot open the display");
    int damageEvent = 0, damageError = 0, xtest = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError))
        fail("the X server has no DAMAGE extension");
    if (!XTestQueryExtension(dpy, &xtest, &xtest, &xtest, &xtest))
        fail("the X server has no XTEST extension");
    XSetErrorHandler(ignoreErrors);
    // Top-level windows are the root's children: their map arrives here.
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    const std::string work = freshDir("click", "work");
    const std::string runtime = freshDir("click", "run");
    const pid_t child = fork();
    if (child < 0)
        fail(std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
        if (chdir(work.c_str()) != 0)
            _exit(126);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        execl(exe, exe, static_cast<char*>(nullptr));
        _exit(127);
    }

    Game game(dpy, damageEvent, child);
    game.awaitWindow(title);
    // The first frames, the centring and what follows the first frame (the sound) are done.
    game.settle(500, 10000);

    XWindowAttributes at{};
    XGetWindowAttributes(dpy, game.window(), &at);
    if (at.width < kClientWidth || at.height < kClientHeight)
        fail("the game's window is smaller than its client area");
    // The client area fills the window below the menu bar.
    const int originX = at.width - kClientWidth + kBoardX;
    const int originY = at.height - kClientHeight + kBoardY;
    auto square = [&](int row, int col) {
        return Square{originX + (col - 1) * kSquare, originY + (row - 1) * kSquare};
    };

    Mouse mouse(dpy, game);
    std::vector<double> first, answer;
    int row = 5, lost = 0;
    for (int i = 0; int(first.size()) < clicks; ++i) {
        const Click c = mouse.click(square(row, 5 + i % 2));
        if (c.answerMs < 0) {
            // The square was removed under the mouse, or the game stopped answering.
            if (++lost > kLostClicksAllowed)
                fail("too many clicks went unanswered");
            std::fprintf(stderr, "click_probe: click %d on row %d unanswered; the next row\n",
                         i + 1, row);
            row = row % 10 + 1;
            i = -1;  // the new pair is warmed up too
            continue;
        }
        if (i >= kWarmUpClicks) {
            first.push_back(c.firstMs);
            answer.push_back(c.answerMs);
        }
    }

    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XCloseDisplay(dpy);
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(runtime);

    std::printf("click.outside.median_ms %.3f\n", quantile(first, 0.5));
    std::printf("click.outside.p90_ms %.3f\n", quantile(first, 0.9));
    std::printf("click.outside.answer_median_ms %.3f\n", quantile(answer, 0.5));
    std::printf("click.outside.answer_p90_ms %.3f\n", quantile(answer, 0.9));
    std::printf("click.outside.count %zu (refused clicks, two neighbouring squares in turn)\n",
                first.size());
    return 0;
}
