// Times each dialog's opening from outside: the XTest key that opens it to its first frame (the
// first damage, XDamage, on the dialog's window), under whatever window manager runs.
//
// Usage: dialog_probe ROUNDS [MAIN_TITLE]         (title "Kerbona")
// The game runs already on the display. Each dialog is opened ROUNDS times with its key and
// closed with its closing key; before each opening the main window has the keyboard again. The
// figures are the first opening (a dialog's first showing may differ from the later ones) and the
// median and the maximum of the later ones, in milliseconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "probekit.h"

namespace {

using probekit::ignoreErrors;
using probekit::nowMs;
using probekit::quantile;

constexpr double kTimeoutMs = 20000;

Display* dpy = nullptr;
Window root = None;
int damageEvent = 0;
std::map<Window, Damage> damages;

// The window's title as Qt writes it, in UTF-8.
bool named(Display*, Window w, const char* title) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool same = false;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        same = format == 8 && std::string(reinterpret_cast<char*>(data), count) == title;
        XFree(data);
    }
    return same;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "dialog_probe: %s\n", what.c_str());
    std::exit(1);
}

// Every window is watched for its mapping, unmapping and drawing; new ones as they are made.
void watch(Window w) {
    if (w == root || damages.count(w))
        return;
    XSelectInput(dpy, w, StructureNotifyMask | SubstructureNotifyMask);
    damages[w] = XDamageCreate(dpy, w, XDamageReportNonEmpty);
}

void watchTree(Window w) {
    Window r, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &r, &parent, &children, &n))
        return;
    for (unsigned int i = 0; i < n; ++i) {
        watch(children[i]);
        watchTree(children[i]);
    }
    if (children)
        XFree(children);
}

// Handles events until `done` holds; false on the time limit.
bool until(const std::function<bool(const XEvent&)>& done, double timeoutMs = kTimeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    for (;;) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == CreateNotify)
                watch(e.xcreatewindow.window);
            if (done(e))
                return true;
        }
        const double left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, int(std::min(left, 50.0)) + 1);
    }
}

bool focusedIn(Window w) {
    Window focus = None;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    for (Window at = focus; at != None && at != PointerRoot && at != root;) {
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
}

// The keyboard to the main window, asked of the manager as a task bar does, and of the server.
void focusMain(Window main) {
    for (int attempt = 0; attempt < 100 && !focusedIn(main); ++attempt) {
        XEvent m{};
        m.xclient.type = ClientMessage;
        m.xclient.window = main;
        m.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        m.xclient.format = 32;
        m.xclient.data.l[0] = 2;
        XSendEvent(dpy, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &m);
        XSetInputFocus(dpy, main, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
        until([](const XEvent&) { return false; }, 20);
    }
    if (!focusedIn(main))
        fail("the main window does not get the keyboard");
}

void key(const char* name, bool press) {
    const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(name));
    XTestFakeKeyEvent(dpy, code, press, CurrentTime);
}

// Keys as "F9" or "Alt_L+s n": each word one stroke, its parts held together; a stroke before
// the last opens a menu, which is waited for. Returns when the last stroke was sent.
double strokes(const std::string& keys) {
    double last = 0;
    std::size_t at = 0;
    while (at < keys.size()) {
        std::size_t end = keys.find(' ', at);
        if (end == std::string::npos)
            end = keys.size();
        std::vector<std::string> parts;
        std::string word = keys.substr(at, end - at);
        for (std::size_t p = 0, q; p <= word.size(); p = q + 1) {
            q = word.find('+', p);
            if (q == std::string::npos)
                q = word.size();
            parts.push_back(word.substr(p, q - p));
        }
        last = nowMs();
        for (const auto& p : parts)
            key(p.c_str(), true);
        for (auto p = parts.rbegin(); p != parts.rend(); ++p)
            key(p->c_str(), false);
        XFlush(dpy);
        at = end + 1;
        if (at < keys.size() &&
            !until([](const XEvent& e) { return e.type == MapNotify && e.xmap.override_redirect; }))
            fail("no menu opened for " + keys);
    }
    return last;
}

Window findNamed(Window w, const char* title) {
    Window r, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    Window found = None;
    if (!XQueryTree(dpy, w, &r, &parent, &children, &n))
        return None;
    for (unsigned int i = 0; i < n && found == None; ++i) {
        XWindowAttributes a;
        if (named(dpy, children[i], title) && XGetWindowAttributes(dpy, children[i], &a) &&
            a.map_state == IsViewable)
            found = children[i];
        else
            found = findNamed(children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

struct Dialog {
    const char* name;
    const char* title;
    const char* open;
    const char* close;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        fail("usage: dialog_probe ROUNDS [MAIN_TITLE]");
    const int rounds = std::max(2, std::atoi(argv[1]));
    const char* mainTitle = argc > 2 ? argv[2] : "Kerbona";
    dpy = XOpenDisplay(nullptr);
    if (!dpy)
        fail("no display");
    root = DefaultRootWindow(dpy);
    XSetErrorHandler(ignoreErrors);
    int damageError = 0, event = 0, error = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError) ||
        !XTestQueryExtension(dpy, &event, &error, &major, &minor))
        fail("the X server has no XDamage or no XTest");
    XSelectInput(dpy, root, SubstructureNotifyMask);
    watchTree(root);
    XSync(dpy, False);
    Window main = None;
    const double start = nowMs();
    while ((main = findNamed(root, mainTitle)) == None && nowMs() - start < kTimeoutMs)
        until([](const XEvent&) { return false; }, 50);
    if (main == None)
        fail("no main window");

    const Dialog dialogs[] = {
        {"settings", "Beállítások", "F9", "Return"},
        {"about", "Kerbona névjegye", "Alt_L+s n", "Return"},
        {"clear_list", "Lista törlése", "Alt_L+e t", "Escape"},
        {"game_over", "Vége a játéknak", "F10", "Return"},
    };
    for (const Dialog& d : dialogs) {
        std::vector<double> later;
        double first = 0;
        for (int round = 0; round < rounds; ++round) {
            focusMain(main);
            watchTree(root);
            for (auto& [w, damage] : damages)
                XDamageSubtract(dpy, damage, None, None);
            XSync(dpy, False);
            // What the server had before the key is not the dialog's frame.
            until([](const XEvent&) { return false; }, 1);
            Window shown = None;
            const double pressed = strokes(d.open);
            double drawn = 0;
            const bool ok = until([&](const XEvent& e) {
                if (e.type == damageEvent + XDamageNotify) {
                    const auto& n = reinterpret_cast<const XDamageNotifyEvent&>(e);
                    if (named(dpy, n.drawable, d.title)) {
                        drawn = nowMs();
                        shown = n.drawable;
                        return true;
                    }
                    XDamageSubtract(dpy, n.damage, None, None);
                }
                return false;
            });
            if (!ok)
                fail(std::string("the ") + d.name + " dialog was not drawn");
            (round == 0 ? first : later.emplace_back()) = drawn - pressed;
            // Closed, once it has the keyboard.
            for (int attempt = 0; attempt < 500 && !focusedIn(shown); ++attempt)
                until([](const XEvent&) { return false; }, 10);
            strokes(d.close);
            XWindowAttributes a{};
            const bool closed = until([&](const XEvent& e) {
                return (e.type == UnmapNotify && e.xunmap.window == shown) ||
                       !XGetWindowAttributes(dpy, shown, &a) || a.map_state != IsViewable;
            });
            if (!closed)
                fail(std::string("the ") + d.name + " dialog did not close");
        }
        std::printf("dialog.%s_first_ms %.1f\n", d.name, first);
        std::printf("dialog.%s_later_ms %.1f median, %.1f max of %zu\n", d.name,
                    quantile(later, 0.5), quantile(later, 1.0), later.size());
    }
    XCloseDisplay(dpy);
    return 0;
}
