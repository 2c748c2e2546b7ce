// What a window manager and the game report about one of the game's windows, waited for by event:
// the frame once the manager has framed the window and both have handled all that came before,
// a drag of the title bar with the pointer, the keyboard focus, and a request to minimise.
//
// Usage: wmprobe settle WINDOW            prints the frame and the client area, both root-relative:
//                                         "frameX frameY frameW frameH clientX clientY clientW
//                                         clientH"
//        wmprobe drag WINDOW DX DY        drags the title bar by (DX, DY), lets go, then as settle
//        wmprobe focused WINDOW           exits 0 once the keyboard focus is in the window (within
//                                         FOCUS_WAIT_MS milliseconds where that is set)
//        wmprobe minimise WINDOW          asks the manager to minimise it, as a task bar does, then
//                                         prints its state (normal or iconic) once the manager and
//                                         the game have both handled that
//        wmprobe state WINDOW             prints its state (normal or iconic)
// Exits 1 on a timeout, 2 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(20);

Display* dpy = nullptr;
Window root = None;

Atom atom(const char* name) {
    return XInternAtom(dpy, name, False);
}

std::vector<unsigned long> property(Window w, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(dpy, w, atom(name), 0, 4096, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (format == 32 && actual == type) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            items.assign(longs, longs + count);
        }
        XFree(data);
    }
    return items;
}

bool managerRuns() {
    const auto check = property(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !check.empty() || XGetSelectionOwner(dpy, atom("WM_S0")) != None;
}

bool supported(const char* what) {
    const Atom wanted = atom(what);
    for (unsigned long a : property(root, "_NET_SUPPORTED", XA_ATOM))
        if (a == wanted)
            return true;
    return false;
}

// Handles X events until `done` holds or the time is up; every event is offered to `onEvent`.
bool waitFor(const std::function<bool()>& done,
             const std::function<void(const XEvent&)>& onEvent = {},
             Clock::duration timeout = kTimeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (onEvent)
                onEvent(e);
            if (done())
                return true;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return done();
        // Woken by the next event, or now and then to look at the state again.
        const auto ms = std::min<long>(
            50, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(dpy), &fds);
        timeval tv{0, ms * 1000};
        select(ConnectionNumber(dpy) + 1, &fds, nullptr, nullptr, &tv);
    }
    return true;
}

// The manager has handled every request made before this: a manager that redirects the root's
// children gets a resize of a window of our own as a request and must carry it out, after those
// before it; with none, the server does it at once. (Not a frame-extents request: some managers
// announce it and never answer.) The window is never mapped, so no manager shows or focuses it.
bool syncWithManager() {
    static Window probe = None;
    static int size = 10;
    if (probe == None) {
        XSetWindowAttributes attributes{};
        attributes.event_mask = StructureNotifyMask;
        probe = XCreateWindow(dpy, root, -100, -100, 10, 10, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWEventMask, &attributes);
    }
    size = size == 10 ? 11 : 10;
    XResizeWindow(dpy, probe, unsigned(size), unsigned(size));
    XFlush(dpy);
    bool answered = false;
    return waitFor([&] { return answered; },
                   [&](const XEvent& e) {
                       if (e.type == ConfigureNotify && e.xconfigure.window == probe &&
                           e.xconfigure.width == size && e.xconfigure.height == size)
                           answered = true;
                   });
}

// The game has handled every event the server sent it before this: Qt answers a ping when it
// reaches it in its queue. Twice, so that what the game did in answer to those events (its
// widgets see them after the X events of the same batch) has reached the server too.
bool syncWithGame(Window w) {
    const Atom ping = atom("_NET_WM_PING");
    bool pings = false;
    for (unsigned long p : property(w, "WM_PROTOCOLS", XA_ATOM))
        pings = pings || p == ping;
    if (!pings)
        return true;
    // Qt sends its answer to the root for those selecting its structure changes.
    XSelectInput(dpy, root, StructureNotifyMask);
    for (long n = 1; n <= 2; ++n) {
        const long stamp = 0x4b00 + n;  // told apart from a manager's own pings
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = w;
        message.xclient.message_type = atom("WM_PROTOCOLS");
        message.xclient.format = 32;
        message.xclient.data.l[0] = long(ping);
        message.xclient.data.l[1] = stamp;
        message.xclient.data.l[2] = long(w);
        XSendEvent(dpy, w, False, NoEventMask, &message);
        XFlush(dpy);
        bool answered = false;
        if (!waitFor([&] { return answered; },
                     [&](const XEvent& e) {
                         answered = answered ||
                                    (e.type == ClientMessage && e.xclient.data.l[0] == long(ping) &&
                                     e.xclient.data.l[1] == stamp);
                     }))
            return false;
    }
    return true;
}

struct Frame {
    int fx, fy, fw, fh, cx, cy, cw, ch;
    long left, right, top, bottom;
};

bool viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

long wmState(Window w) {
    const auto state = property(w, "WM_STATE", atom("WM_STATE"));
    return state.empty() ? -1 : long(state.front());
}

Frame frameOf(Window w) {
    Frame f{};
    XWindowAttributes a;
    XGetWindowAttributes(dpy, w, &a);
    Window child;
    XTranslateCoordinates(dpy, w, root, 0, 0, &f.cx, &f.cy, &child);
    f.cw = a.width;
    f.ch = a.height;
    const auto e = property(w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() == 4) {
        f.left = long(e[0]);
        f.right = long(e[1]);
        f.top = long(e[2]);
        f.bottom = long(e[3]);
    }
    f.fx = f.cx - int(f.left);
    f.fy = f.cy - int(f.top);
    f.fw = f.cw + int(f.left + f.right);
    f.fh = f.ch + int(f.top + f.bottom);
    return f;
}

// Mapped and, under a manager, managed in the normal state with its frame told.
bool framed(Window w) {
    if (!viewable(w))
        return false;
    if (!managerRuns())
        return true;
    if (wmState(w) != NormalState)
        return false;
    return !supported("_NET_FRAME_EXTENTS") ||
           property(w, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4;
}

bool settle(Window w) {
    if (!waitFor([w] { return framed(w); })) {
        std::fprintf(stderr, "wmprobe: the window was not framed\n");
        return false;
    }
    for (int round = 0; round < 2; ++round) {
        if (!syncWithGame(w)) {
            std::fprintf(stderr, "wmprobe: the game did not answer\n");
            return false;
        }
        if (!syncWithManager()) {
            std::fprintf(stderr, "wmprobe: the manager did not answer\n");
            return false;
        }
    }
    return true;
}

void print(const Frame& f) {
    std::printf("%d %d %d %d %d %d %d %d\n", f.fx, f.fy, f.fw, f.fh, f.cx, f.cy, f.cw, f.ch);
}

std::pair<int, int> pointer() {
    Window r, c;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(dpy, root, &r, &c, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

bool pointerAt(int x, int y) {
    return pointer() == std::make_pair(x, y);
}

void pointerTo(int x, int y) {
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XFlush(dpy);
    waitFor([x, y] { return pointerAt(x, y); });
}

// Presses the first button on the title bar, moves in steps, and lets go once the manager has
// moved the frame there (or after the time is up, when it never does). The press is away from
// where the pointer stands, so that it never makes a double click with the one before.
bool drag(Window w, int dx, int dy) {
    if (!waitFor([w] { return framed(w); }))
        return false;
    const Frame before = frameOf(w);
    if (before.top <= 0) {
        std::fprintf(stderr, "wmprobe: the window has no title bar to drag\n");
        return false;
    }
    // Two presses close together on the same spot of a title bar are a double click to some
    // managers, however far apart the window stood: a drag to the left starts on the right-hand
    // part, a drag to the right on the left-hand part, and never where the pointer stands.
    const auto [px, py] = pointer();
    const int y = before.fy + int(before.top) / 2;
    int x = before.fx + (dx < 0 ? 2 * before.fw / 3 : before.fw / 3);
    if (std::abs(px - x) + std::abs(py - y) < 20)
        x = before.fx + before.fw / 2;
    pointerTo(x, y);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XFlush(dpy);
    syncWithManager();
    constexpr int kSteps = 12;
    // Each step once the manager has handled the one before, as a hand moves: a manager that
    // finds many motions queued may keep an older one.
    for (int i = 1; i <= kSteps; ++i) {
        pointerTo(x + dx * i / kSteps, y + dy * i / kSteps);
        syncWithManager();
    }
    // Some managers (fluxbox) take hold of the window at the first motion rather than at the
    // press: the window then follows all but the first step.
    const int wantX = before.cx + dx;
    const int wantY = before.cy + dy;
    const int lateX = wantX - dx / kSteps;
    const int lateY = wantY - dy / kSteps;
    const bool moved = waitFor([&] {
        const Frame now = frameOf(w);
        return (now.cx == wantX && now.cy == wantY) || (now.cx == lateX && now.cy == lateY);
    });
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    if (!moved)
        std::fprintf(stderr, "wmprobe: the manager did not follow the pointer\n");
    return settle(w);
}

bool focused(Window w) {
    auto inside = [w] {
        Window focus = None;
        int revert;
        XGetInputFocus(dpy, &focus, &revert);
        // The focus may be on a child of the client (Qt's own input window) or on the client.
        for (Window at = focus; at != None && at != root && at != PointerRoot;) {
            if (at == w)
                return true;
            Window r, parent;
            Window* children = nullptr;
            unsigned int n;
            if (!XQueryTree(dpy, at, &r, &parent, &children, &n))
                return false;
            if (children)
                XFree(children);
            at = parent;
        }
        return false;
    };
    const char* wait = std::getenv("FOCUS_WAIT_MS");
    return waitFor(inside, {}, wait ? std::chrono::milliseconds(std::atoi(wait)) : kTimeout);
}

bool minimise(Window w) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = w;
    message.xclient.message_type = atom("WM_CHANGE_STATE");
    message.xclient.format = 32;
    message.xclient.data.l[0] = IconicState;
    XSendEvent(dpy, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &message);
    XFlush(dpy);
    // The manager has minimised it or refused; the game has seen which and answered; the
    // manager has handled the answer.
    return syncWithManager() && syncWithGame(w) && syncWithManager() && syncWithGame(w) &&
           syncWithManager();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: wmprobe settle|drag|focused|minimise|state WINDOW [DX DY]\n", stderr);
        return 2;
    }
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fputs("wmprobe: no display\n", stderr);
        return 2;
    }
    root = DefaultRootWindow(dpy);
    const std::string what = argv[1];
    const auto w = Window(std::strtoul(argv[2], nullptr, 0));
    bool ok = false;
    if (what == "settle") {
        ok = settle(w);
        print(frameOf(w));
    } else if (what == "drag" && argc == 5) {
        int event, error, major, minor;
        if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
            std::fputs("wmprobe: the X server has no XTest\n", stderr);
            return 2;
        }
        ok = drag(w, std::atoi(argv[3]), std::atoi(argv[4]));
        print(frameOf(w));
    } else if (what == "focused") {
        ok = focused(w);
    } else if (what == "minimise" || what == "state") {
        ok = what == "state" || minimise(w);
        std::printf("%s\n", wmState(w) == IconicState || !viewable(w) ? "iconic" : "normal");
    } else {
        std::fputs("usage: wmprobe settle|drag|focused|minimise|state WINDOW [DX DY]\n", stderr);
        return 2;
    }
    XCloseDisplay(dpy);
    return ok ? 0 : 1;
}
